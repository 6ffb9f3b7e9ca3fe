/*
 * Lets the player pick an image file to import, through the desktop's zenity dialog or, when that
 * cannot be used, through a window where a path is typed. ChooseImageToImport starts zenity on a
 * worker and adds a node whose ChooserWait polls for the answer each update. ChooserAnswerOf turns
 * the exit status and output into one of three answers: import the file, open the path window, or
 * do nothing. Both ways end in StartImport.
 */
#include "app/import/ImageChooser.h"

#include "app/core/GameMgr.h"
#include "app/import/UIImportDialogCtrl.h"
#include "app/ui/ObjectMgr.h"
#include "engine/assets/FileRequest.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/Input.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Brimora::UI {

namespace {

// A path a chooser may answer with; longer answers are not paths.
constexpr size_t MaxPathBytes = 4096;

void ShowPathField() {
    Module::GameMgr* game = Module::GameMgr::Instance();
    if (Module::ObjectMgr* ui = Module::ObjectMgr::Instance(); ui && game)
        ui->Show("ImportPathDialog", game->uiTrans.Get());
}

// Waits for the desktop's chooser on a worker; the node goes once it has answered.
class ChooserWait final : public Engine::Component {
public:
    std::shared_ptr<Engine::FileRequest> work;
    std::shared_ptr<ChooserAnswer> answer;

    void Update() override {
        if (!work || !work->IsDone())
            return;
        // The request is dropped before the answer is handled, so a further Update returns at once
        // and OnDestroy has nothing left to keep.
        work.reset();
        switch (answer->kind) {
        case ChooserAnswer::Kind::Chosen: StartImport(answer->path); break;
        case ChooserAnswer::Kind::Unavailable:
            Engine::Log::Info("ImageChooser", "the desktop's file chooser did not open; asking for a path");
            ShowPathField();
            break;
        case ChooserAnswer::Kind::Dismissed: break;
        }
        Engine::Object::Destroy(&GetNode());
    }
    // Gone with its scene while the chooser is still open: the worker is left to end with the
    // chooser rather than waited for here.
    void OnDestroy() override {
        // The static list keeps unfinished requests alive after their component is gone. Finished
        // ones are removed on each later call, so they do not collect.
        static std::vector<std::shared_ptr<Engine::FileRequest>> left;
        std::erase_if(left, [](const auto& r) { return r->IsDone(); });
        if (work)
            left.push_back(std::move(work));
    }
};

// The command line is fixed: nothing the player or a file says reaches it.
ChooserAnswer RunZenity(const std::string& zenity) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    // The child's standard output becomes the pipe, so the chosen path can be read by the parent.
    // If the program cannot be started the child exits with 127, which ChooserAnswerOf reports as
    // Unavailable.
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const char* argv[] = {zenity.c_str(), "--file-selection", "--title=Choose an image",
                              "--file-filter=Images | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.svg *.SVG", nullptr};
        ::execv(zenity.c_str(), const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    std::array<char, 1024> buffer;
    // Reading goes on until the child's end of the pipe closes, even once enough is stored, so
    // that a long answer does not block the child on a full pipe. At most 4096 + 1024 bytes are
    // kept, which is enough for ChooserAnswerOf to see that the limit was passed.
    for (ssize_t n; (n = ::read(out[0], buffer.data(), buffer.size())) > 0;)
        if (output.size() <= MaxPathBytes)
            output.append(buffer.data(), size_t(n));
    ::close(out[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return {};
    return ChooserAnswerOf(WEXITSTATUS(status), output);
}

} // namespace

ChooserAnswer ChooserAnswerOf(int exitStatus, const std::string& output) {
    // zenity exits with 1 when the player cancels. That must not open the path window, unlike
    // other failures.
    if (exitStatus == 1)
        return {ChooserAnswer::Kind::Dismissed, {}};
    std::string path = output;
    // The path is printed with a line end, which is not part of the name. A newline left inside
    // after this means the output is not a single path.
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    if (exitStatus != 0 || path.empty() || path.size() > MaxPathBytes || path.find('\n') != std::string::npos)
        return {ChooserAnswer::Kind::Unavailable, {}};
    return {ChooserAnswer::Kind::Chosen, path};
}

std::optional<std::string> FindOnPath(const std::string& program, const char* pathVariable) {
    if (!pathVariable)
        return std::nullopt;
    std::stringstream folders{std::string(pathVariable)};
    for (std::string folder; std::getline(folders, folder, ':');) {
        // For "/usr/bin::bin" only /usr/bin is searched: the empty entry and "bin" are both
        // skipped.
        if (folder.empty() || folder.front() != '/')
            continue; // a relative entry would depend on where the app was started
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

void ChooseImageToImport() {
    Module::GameMgr* game = Module::GameMgr::Instance();
    const auto zenity = FindOnPath("zenity", std::getenv("PATH"));
    if (!zenity || !game || !game->uiTrans) {
        ShowPathField();
        return;
    }
    auto node = Engine::Node::Create("ImageChooser");
    auto* wait = node->AddComponent<ChooserWait>();
    // The answer is created before the job because the lambda takes its own shared pointer to it.
    // The worker can therefore still write its answer after the node has been destroyed.
    wait->answer = std::make_shared<ChooserAnswer>();
    wait->work = Engine::FileRequest::RunJob([answer = wait->answer, path = *zenity] {
        *answer = RunZenity(path);
        return true;
    });
    game->uiTrans->AddChild(std::move(node));
}

void UIImportPathDialogCtrl::Awake() {
    UIWindow::Awake();
    fieldText = Engine::BindWidget<Engine::Text>(GetNode(), "Container/Field/Text");
    confirmBtn = Engine::BindWidget<Engine::Button>(GetNode(), "Container/ConfirmBtn");
    cancelBtn = Engine::BindWidget<Engine::Button>(GetNode(), "Container/CancelBtn");
}

void UIImportPathDialogCtrl::Start() {
    if (confirmBtn)
        confirmBtn->AddListener([this] { OnConfirmBtn(); });
    if (cancelBtn)
        cancelBtn->AddListener([this] { OnCancelBtn(); });
    ShowPath();
}

void UIImportPathDialogCtrl::Update() {
    if (IsHiding())
        return;
    const Engine::Input& input = Engine::Input::Instance();
    bool changed = false;
    // For "é", stored as C3 A9, the inner loop drops A9 and the step after it drops C3, so one
    // erase removes one character.
    for (int i = 0; i < input.Erased() && !path.empty(); ++i) {
        // One character back, whole: continuation bytes of UTF-8 go with their lead byte.
        while (!path.empty() && (static_cast<unsigned char>(path.back()) & 0xC0) == 0x80)
            path.pop_back();
        if (!path.empty())
            path.pop_back();
        changed = true;
    }
    // Typed text that would pass the limit is refused as a whole instead of being cut, so no
    // partial character gets in.
    if (!input.Typed().empty() && path.size() + input.Typed().size() <= MaxPathBytes) {
        path += input.Typed();
        changed = true;
    }
    if (changed)
        ShowPath();
    // Submitting is handled last, so text typed in the same update is part of the path.
    if (input.Submitted())
        OnConfirmBtn();
}

void UIImportPathDialogCtrl::ShowPath() {
    if (!fieldText)
        return;
    // The end of a long path is the part that tells files apart.
    constexpr size_t Shown = 72;
    std::string shown = path.size() > Shown ? "…" + path.substr(path.size() - Shown) : path;
    // The bar marks the typing position on screen only and is not added to path.
    fieldText->SetText(shown + "|");
}

void UIImportPathDialogCtrl::OnConfirmBtn() {
    if (IsHiding() || path.empty())
        return;
    // The copy is taken before hiding so that the import does not depend on the window's state
    // afterwards.
    const std::string file = path;
    Hide();
    StartImport(file);
}

void UIImportPathDialogCtrl::OnCancelBtn() {
    if (!IsHiding())
        Hide();
}

void RegisterChooserComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<UIImportPathDialogCtrl>("UIImportPathDialogCtrl").Base(types.Fields<UIWindow>());
    // The name must match the one ShowPathField passes to Show.
    Module::ObjectMgr::RegisterWindow<UIImportPathDialogCtrl>("ImportPathDialog");
}

} // namespace Brimora::UI
