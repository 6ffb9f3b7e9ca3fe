/*
 * Builds windows, toasts and effects from the templates of the UI archive. Init decodes the
 * archive's images into a dictionary of textures, and templates are parsed when first asked for
 * and then kept. Instantiating a template resolves its texture and template names through Context,
 * so Init has to run first or the textures come back null. Place checks a window's name against a
 * registry shared by all managers, while toasts and the completion effect go straight to their
 * templates. The dialog calls hand over the data before they call Show.
 */
#include "app/ui/ObjectMgr.h"

#include "app/core/DefineUtility.h"
#include "app/ui/UIEnterDialogCtrl.h"
#include "app/widgets/RectExtension.h"
#include "engine/assets/AssetArchive.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/Platform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace Brimora::Module {

using Utility::DefineUtility;

namespace {

std::string ArchivePath() { return Engine::Platform::GetPaths().assetsDir + DefineUtility::PrefabBundle; }

// Decoding the archive's images was most of the time a start spent before its first frame.
// They are independent, so a few threads decode them at once, the largest first; Init still
// returns with every texture loaded.
template <class Entry>
void DecodeAll(std::vector<Entry>& entries) {
    std::vector<Entry*> order;
    for (Entry& e : entries)
        order.push_back(&e);
    // Starting with the biggest keeps one long decode from running on alone at the end. Size here
    // means encoded bytes; an unreadable entry counts as 0 and goes last.
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
        return (a->bytes ? a->bytes->size() : 0) > (b->bytes ? b->bytes->size() : 0);
    });
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each index to exactly one thread, so the entries are written
        // without a lock.
        for (size_t i; (i = next++) < order.size();) {
            Entry& e = *order[i];
            e.image = e.bytes ? Engine::DecodeImage(*e.bytes) : Engine::Result<Engine::DecodedImage>(Engine::Error{"unreadable"});
        }
    };
    // The calling thread works too, hence the minus one: 8 cores give 3 helpers, and an unknown
    // count, reported as 0, gives none. There are never more helpers than images.
    const size_t helpers = std::min<size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1, order.size());
    std::vector<std::future<void>> running;
    for (size_t k = 0; k < helpers; ++k) {
        try {
            running.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            break; // no thread to be had: this one decodes what is left
        }
    }
    work();
    // The helpers use this function's locals by reference, so they must end before it returns. get
    // waits for each one and rethrows an exception it met.
    for (auto& r : running)
        r.get();
}

} // namespace

void ObjectMgr::Init() {
    if (isInited)
        return;
    // Set before the archive is opened, so a failed open is not tried again: later calls return at
    // once and the dictionary stays empty.
    isInited = true;
    textureDict.clear();
    auto archive = Engine::AssetArchive::Open(ArchivePath());
    if (!archive) {
        Engine::Log::Error("ObjectMgr", archive.ErrorMessage());
        return;
    }
    struct Entry {
        std::string name;
        std::optional<std::string> bytes;
        std::optional<Engine::Result<Engine::DecodedImage>> image;
    };
    std::vector<Entry> entries;
    // The ending is matched by case and needs at least one character before it. An entry that
    // cannot be read is still listed, so that the loop below logs it.
    for (const std::string& entry : (*archive)->EntryNames())
        if (entry.size() >= 5 && entry.substr(entry.size() - 4) == ".png")
            entries.push_back({entry, (*archive)->ReadBytes(entry), std::nullopt});
    DecodeAll(entries);
    for (Entry& e : entries) {
        const std::string& entry = e.name;
        // DecodeAll has given every entry a result, an error included, so the optional is never
        // empty here.
        auto& image = *e.image;
        if (!image) {
            Engine::Log::Warning("ObjectMgr", "cannot load texture " + entry + ": " + image.ErrorMessage());
            continue;
        }
        // Textures are known by bare file name: "a/b/star.png" becomes "star". Two entries with
        // the same file name in different folders share one key, and the later one replaces the
        // earlier.
        std::string name = entry.substr(0, entry.size() - 4);
        if (auto slash = name.rfind('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
        auto texture = Engine::Texture::FromArgb(image->width, image->height, std::move(image->argb));
        texture->name = name;
        texture->wrap = Engine::WrapMode::Clamp;
        texture->filter = Engine::FilterMode::Bilinear;
        // The bytes decide, not the entry's name: a .png entry may hold JPEG data, which has no
        // alpha channel.
        texture->opaque = e.bytes && Engine::SniffImageFormat(*e.bytes) == Engine::ImageFormat::Jpeg;
        textureDict[name] = std::move(texture);
    }
}

std::shared_ptr<Engine::Texture> ObjectMgr::GetTexture(const std::string& name) const {
    auto it = textureDict.find(name);
    return it == textureDict.end() ? nullptr : it->second;
}

// The callbacks capture this manager, so a context must not be used after the manager is gone.
Engine::TemplateContext ObjectMgr::Context() {
    Engine::TemplateContext ctx;
    ctx.texture = [this](const std::string& name) { return GetTexture(name); };
    ctx.templateNamed = [this](const std::string& name) { return FindTemplate(name); };
    return ctx;
}

// Only successes are cached. A name that is missing or does not parse opens the archive and logs
// again on each call.
const Engine::Template* ObjectMgr::FindTemplate(const std::string& name) {
    if (auto it = templateDict.find(name); it != templateDict.end())
        return &it->second;
    auto archive = Engine::AssetArchive::Open(ArchivePath());
    auto text = archive ? (*archive)->ReadText(name) : std::nullopt;
    if (!text) {
        Engine::Log::Error("ObjectMgr", "no template \"" + name + "\" in the UI archive");
        return nullptr;
    }
    auto parsed = Engine::Template::Parse(*text, name);
    if (!parsed) {
        Engine::Log::Error("ObjectMgr", parsed.ErrorMessage());
        return nullptr;
    }
    return &templateDict.emplace(name, std::move(*parsed)).first->second;
}

std::unique_ptr<Engine::Node> ObjectMgr::CreateObject(const std::string& name) {
    const Engine::Template* t = FindTemplate(name);
    return t ? t->Instantiate(Context()) : nullptr;
}

// Built on first use, so a registration made during static initialisation finds the map ready
// whatever the order of the source files.
std::map<std::string, ObjectMgr::WindowKind>& ObjectMgr::Kinds() {
    static std::map<std::string, WindowKind> kinds;
    return kinds;
}

void ObjectMgr::UnregisterWindow(const std::string& name) { Kinds().erase(name); }

// The names come out sorted, as the map keeps them.
std::vector<std::string> ObjectMgr::WindowNames() {
    std::vector<std::string> names;
    for (const auto& [name, kind] : Kinds())
        names.push_back(name);
    return names;
}

// Returns null on failure. A type of void accepts any registered kind; another type must match the
// registered one exactly, and this is checked before anything is built.
Engine::Component* ObjectMgr::Place(const std::string& name, Engine::Node* parent, std::type_index type) {
    auto it = Kinds().find(name);
    if (it == Kinds().end()) {
        Engine::Log::Error("ObjectMgr", "no window \"" + name + "\" is registered");
        return nullptr;
    }
    const WindowKind& kind = it->second;
    if (type != typeid(void) && type != kind.type) {
        Engine::Log::Error("ObjectMgr", "window \"" + name + "\" is a " + kind.typeName + ", not the type asked for");
        return nullptr;
    }
    std::unique_ptr<Engine::Node> instance = CreateObject(name);
    // Without a parent the new instance is dropped here by its unique_ptr.
    if (!instance || !parent)
        return nullptr;
    Engine::Node* node = parent->AddChild(std::move(instance));
    if (kind.placement == Placement::Top)
        node->SetAsLastSibling();
    else
        node->SetAsFirstSibling();
    // The template's own placement is overridden: a window is unrotated, at scale 1, and stretched
    // over its parent with no margins.
    Engine::Transform& t = node->GetTransform();
    t.localRotation = 0;
    t.localScale = {1, 1, 1};
    t.SetLocalPosition({0, 0, 0});
    if (auto* rect = Engine::RectTransform::Of(*node))
        UI::RectExtension::StretchFull(*rect, 0, 0, 0, 0);
    Engine::Component* window = kind.find(*node);
    if (!window) {
        Engine::Log::Error("ObjectMgr", "template \"" + name + "\" has no " + kind.typeName);
        // The node is already in the tree by now, so it has to be destroyed rather than just left
        // to its owner.
        Engine::Object::Destroy(node);
    }
    return window;
}

Engine::Node* ObjectMgr::Show(const std::string& name, Engine::Node* parent) {
    auto it = Kinds().find(name);
    // A kind registered without a show function is refused before anything is created. An unknown
    // name falls through to Place, which logs it.
    if (it != Kinds().end() && !it->second.show) {
        Engine::Log::Error("ObjectMgr", "window \"" + name + "\" takes data; it is shown by its own call");
        return nullptr;
    }
    Engine::Component* window = Place(name, parent, typeid(void));
    if (!window)
        return nullptr;
    Kinds().at(name).show(*window);
    return &window->GetNode();
}

UI::UIConfirmDialogCtrl* ObjectMgr::ShowConfirmDialog(Engine::Node* parent, const std::string& title, const std::string& desc,
                                                      UI::ConfirmDelegate process) {
    auto* dialog = Create<UI::UIConfirmDialogCtrl>("ConfirmDialog", parent);
    if (dialog) {
        dialog->SetData(title, desc, std::move(process));
        dialog->Show();
    }
    return dialog;
}

UI::UIWarningDialogCtrl* ObjectMgr::ShowWarningDialog(Engine::Node* parent, const std::string& desc, bool reopen) {
    auto* dialog = Create<UI::UIWarningDialogCtrl>("WarningDialog", parent);
    if (dialog) {
        dialog->SetData(desc, reopen);
        dialog->Show();
    }
    return dialog;
}

UI::UIWarningDialogCtrl* ObjectMgr::ShowRetryDialog(Engine::Node* parent, const std::string& desc, std::function<void()> retry) {
    auto* dialog = Create<UI::UIWarningDialogCtrl>("RetryDialog", parent);
    if (dialog) {
        // False makes OK just close the dialog instead of loading the boot scene.
        dialog->SetData(desc, false);
        dialog->retry = std::move(retry);
        dialog->Show();
    }
    return dialog;
}

Engine::Node* ObjectMgr::ShowEnterDialog(Engine::Node* parent, const std::string& level, NotifyType notifyType) {
    auto* dialog = Create<UI::UIEnterDialogCtrl>("EnterDialog", parent);
    if (!dialog)
        return nullptr;
    dialog->SetData(level, notifyType);
    dialog->Show();
    return &dialog->GetNode();
}

UI::UIPopBannerCtrl* ObjectMgr::ShowBanner(const std::string& name, Engine::Node* parent, float interval, const std::string& txt) {
    auto instance = CreateObject(name);
    if (!instance || !parent)
        return nullptr;
    // Parented only: a toast keeps the placement of its template.
    auto* banner = parent->AddChild(std::move(instance))->GetComponent<UI::UIPopBannerCtrl>();
    if (banner)
        banner->Show(txt, interval);
    return banner;
}

UI::UIPopBannerCtrl* ObjectMgr::ShowUpBanner(Engine::Node* parent, float interval, const std::string& txt) {
    return ShowBanner("UpBanner", parent, interval, txt);
}

UI::UIPopBannerCtrl* ObjectMgr::ShowDownBanner(Engine::Node* parent, float interval, const std::string& txt) {
    return ShowBanner("DownBanner", parent, interval, txt);
}

// The position is relative to the parent. The node removes itself after 3 seconds, so a caller
// must not keep the returned pointer longer than that.
Engine::Node* ObjectMgr::ShowCompleteFx(Engine::Node* parent, Engine::Vec3 pos, Engine::Vec3 scale) {
    auto instance = CreateObject("CompleteFx");
    if (!instance || !parent)
        return nullptr;
    Engine::Node* node = parent->AddChild(std::move(instance));
    node->GetTransform().SetLocalPosition(pos);
    node->GetTransform().localRotation = 0;
    node->GetTransform().localScale = scale;
    Engine::Object::Destroy(node, 3.0f);
    return node;
}

} // namespace Brimora::Module
