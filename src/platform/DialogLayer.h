#pragma once
// The one place where message boxes, file dialogs and text prompts are raised.
// The program uses the Qt dialogs; tests install a ScriptedDialogs that answers
// from a script and records what was asked.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace orvi {

// Caption of every message box.
inline const char* const APP_CAPTION = "Hask Utility";

enum class MsgButtons { Ok, YesNo, OkCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString text;
    QString caption = APP_CAPTION;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    bool modal = true;  // a non-modal box returns Ok at once and stays open
};

struct FileRequest {
    bool save = false;
    QString title;
    QString defaultExt;       // "ini"
    QString initialName;      // "*.ini"
    QString filter;           // "ini Files(*.ini)|*.ini|All Files(*.*)|*.*|"
    QString folder;           // initial folder
    bool overwritePrompt = false;
};

struct PromptRequest {
    QString title;
    QString label;
    QString initial;
    bool password = false;
    // A dialog of the caller's own that the Qt layer runs in place of the plain
    // text prompt (the scripted layer answers from its script as for any prompt).
    std::function<std::optional<QString>(QWidget* parent)> dialog;
};

class DialogLayer {
public:
    virtual ~DialogLayer() = default;
    virtual MsgAnswer Message(const MessageRequest& request, QWidget* parent) = 0;
    // The chosen path, or nothing on Cancel.
    virtual std::optional<QString> File(const FileRequest& request, QWidget* parent) = 0;
    // The entered text, or nothing on Cancel.
    virtual std::optional<QString> Prompt(const PromptRequest& request, QWidget* parent) = 0;
};

// The layer in use (the Qt dialogs unless a test installed another).
DialogLayer& Dialogs();
// Installs a layer; nullptr restores the Qt dialogs. Returns the previous custom layer.
std::unique_ptr<DialogLayer> SetDialogs(std::unique_ptr<DialogLayer> layer);

// Shorthands.
MsgAnswer ShowMessage(const QString& text, QWidget* parent = nullptr, MsgButtons buttons = MsgButtons::Ok,
                      const QString& caption = APP_CAPTION, MsgIcon icon = MsgIcon::None);
// A box that does not block: used from timers, so no timer re-enters itself.
void ShowMessageNonModal(const QString& text, QWidget* parent = nullptr, const QString& caption = APP_CAPTION);
// A file dialog starting in the current directory for files of one extension
// ("csv"): initial name "*.csv", filter "csv Files(*.csv)|*.csv|All Files(*.*)|*.*|".
// The chosen path, or nothing on Cancel.
std::optional<QString> AskFileInCurrentFolder(bool save, const QString& title, const QString& ext,
                                              bool overwritePrompt, QWidget* parent);
// "Are you sure want to X?"-style question; true on Yes.
bool AskYesNo(const QString& text, const QString& caption, QWidget* parent = nullptr);

// "ini Files(*.ini)|*.ini|All Files(*.*)|*.*|" -> "ini Files(*.ini) (*.ini);;All Files(*.*) (*.*)"
QString ConvertFilter(const QString& pipeFilter);

// Test layer: answers from queues, records every request.
class ScriptedDialogs : public DialogLayer {
public:
    std::deque<MsgAnswer> messageAnswers;                 // default Ok / Yes when empty
    std::deque<std::optional<QString>> fileAnswers;       // default Cancel when empty
    std::deque<std::optional<QString>> promptAnswers;     // default Cancel when empty
    std::vector<MessageRequest> messages;
    std::vector<FileRequest> files;
    std::vector<PromptRequest> prompts;

    MsgAnswer Message(const MessageRequest& request, QWidget* parent) override;
    std::optional<QString> File(const FileRequest& request, QWidget* parent) override;
    std::optional<QString> Prompt(const PromptRequest& request, QWidget* parent) override;

    QStringList MessageTexts() const;
};

}  // namespace orvi
