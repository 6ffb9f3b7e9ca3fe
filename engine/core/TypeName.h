#pragma once

#include <string>
#include <string_view>

namespace Engine {

// The fully qualified name of T ("Ns::Type"), taken from the compiler's function signature.
template <class T>
std::string TypeName() {
    std::string_view s = __PRETTY_FUNCTION__;
    auto start = s.find("T = ");
    if (start == std::string_view::npos)
        return "Unknown";
    start += 4;
    auto end = s.find_first_of(";]", start);
    return std::string(s.substr(start, end - start));
}

} // namespace Engine
