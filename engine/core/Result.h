#pragma once

#include <string>
#include <utility>
#include <variant>

namespace Engine {

struct Error {
    std::string message;
};

// A value or the reason there is none. Used where a caller must be told why something failed.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : data(std::move(value)) {}
    Result(Error error) : data(std::move(error)) {}

    bool Ok() const { return std::holds_alternative<T>(data); }
    explicit operator bool() const { return Ok(); }
    T& Value() { return std::get<T>(data); }
    const T& Value() const { return std::get<T>(data); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() { return Value(); }
    const T& operator*() const { return Value(); }
    const std::string& ErrorMessage() const { return std::get<Error>(data).message; }

private:
    std::variant<T, Error> data;
};

} // namespace Engine
