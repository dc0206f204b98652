/*
 * Requests for messages, files and text go to one current layer: an installed one if there is any,
 * else the built-in Qt one. The free functions only fill a request and pass it to that layer, so a
 * replacement sees the same requests as Qt would. The scripted layer records each request and then
 * answers from its queues without showing a window. The current layer is a plain global without a
 * lock.
 */
#include "platform/DialogLayer.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace orvi {
namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

class QtDialogs : public DialogLayer {
public:
    MsgAnswer Message(const MessageRequest& r, QWidget* parent) override {
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        if (r.buttons == MsgButtons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
        if (r.buttons == MsgButtons::OkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
        auto* box = new QMessageBox(ToQtIcon(r.icon), r.caption, r.text, buttons, parent);
        // A non-modal box outlives this call, so it is made on the heap and deletes itself when
        // closed. The Ok returned here is no user's answer.
        if (!r.modal) {
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
            return MsgAnswer::Ok;
        }
        const int result = box->exec();
        delete box;
        switch (result) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        // Ok arrives here, the one button offered above that has no case of its own.
        default: return MsgAnswer::Ok;
        }
    }

    std::optional<QString> File(const FileRequest& r, QWidget* parent) override {
        QFileDialog dialog(parent, r.title, r.folder, ConvertFilter(r.filter));
        dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!r.defaultExt.isEmpty()) dialog.setDefaultSuffix(r.defaultExt);
        // A name with a '*', such as "*.csv", is a pattern and cannot be preselected; "log.csv"
        // is.
        if (!r.initialName.isEmpty() && !r.initialName.contains('*')) dialog.selectFile(r.initialName);
        // Qt asks before overwriting unless told not to, so the option is set only when no
        // question is wanted.
        if (!r.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QString> Prompt(const PromptRequest& r, QWidget* parent) override {
        // The caller's own dialog replaces the whole prompt: title, label, initial text and
        // password flag are not used, and its result is passed on unchanged.
        if (r.dialog) return r.dialog(parent);
        bool ok = false;
        const QString text = QInputDialog::getText(parent, r.title, r.label,
                                                   r.password ? QLineEdit::Password : QLineEdit::Normal,
                                                   r.initial, &ok);
        // The flag tells Cancel from an accepted empty text, which is returned as an empty string.
        if (!ok) return std::nullopt;
        return text;
    }
};

QtDialogs g_qtDialogs;
std::unique_ptr<DialogLayer> g_custom;

}  // namespace

// The reference points into the layer's owner, so it must not be kept beyond the life of an
// installed layer.
DialogLayer& Dialogs() { return g_custom ? *g_custom : static_cast<DialogLayer&>(g_qtDialogs); }

std::unique_ptr<DialogLayer> SetDialogs(std::unique_ptr<DialogLayer> layer) {
    // The old layer is moved out before the new one is stored; assigning directly would destroy it
    // instead of handing it back.
    auto previous = std::move(g_custom);
    g_custom = std::move(layer);
    return previous;
}

MsgAnswer ShowMessage(const QString& text, QWidget* parent, MsgButtons buttons, const QString& caption,
                      MsgIcon icon) {
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.buttons = buttons;
    r.icon = icon;
    return Dialogs().Message(r, parent);
}

void ShowMessageNonModal(const QString& text, QWidget* parent, const QString& caption) {
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.modal = false;
    Dialogs().Message(r, parent);
}

std::optional<QString> AskFileInCurrentFolder(bool save, const QString& title, const QString& ext,
                                              bool overwritePrompt, QWidget* parent) {
    FileRequest request;
    request.save = save;
    request.title = title;
    request.defaultExt = ext;
    // The '*' keeps the Qt layer from preselecting this as a file name.
    request.initialName = "*." + ext;
    request.filter = QString("%1 Files(*.%1)|*.%1|All Files(*.*)|*.*|").arg(ext);
    request.folder = QDir::currentPath();
    request.overwritePrompt = overwritePrompt;
    return Dialogs().File(request, parent);
}

bool AskYesNo(const QString& text, const QString& caption, QWidget* parent) {
    // Anything but Yes counts as a refusal.
    return ShowMessage(text, parent, MsgButtons::YesNo, caption, MsgIcon::Question) == MsgAnswer::Yes;
}

QString ConvertFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split('|', Qt::SkipEmptyParts);
    QStringList filters;
    // Parts are taken in twos, description then pattern, and a last description without a pattern
    // is dropped. "Images|*.png;*.jpg|" gives "Images (*.png *.jpg)", as Qt separates patterns by
    // spaces. Empty parts are skipped in the split, so an empty description would shift the pairs
    // after it.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        filters << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
    }
    return filters.join(";;");
}

MsgAnswer ScriptedDialogs::Message(const MessageRequest& request, QWidget*) {
    messages.push_back(request);
    // A non-modal box is recorded but takes no answer from the queue, which therefore has to list
    // answers for modal boxes only.
    if (!request.modal) return MsgAnswer::Ok;
    if (messageAnswers.empty()) return request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    const MsgAnswer a = messageAnswers.front();
    messageAnswers.pop_front();
    return a;
}

namespace {

// The first scripted answer, taken off the list; Cancel when there is none. The text
// is moved out on its own: a copy of the whole optional makes GCC 12's optimiser
// warn of an uninitialised string (a false alarm that warnings-as-errors would stop).
std::optional<QString> TakeAnswer(std::deque<std::optional<QString>>& answers) {
    if (answers.empty() || !answers.front().has_value()) {
        // A scripted Cancel is used up like any other answer, so the next request gets the entry
        // behind it.
        if (!answers.empty()) answers.pop_front();
        return std::nullopt;
    }
    QString text = std::move(*answers.front());
    answers.pop_front();
    return text;
}

}  // namespace

std::optional<QString> ScriptedDialogs::File(const FileRequest& request, QWidget*) {
    // Recorded before the answer is looked up, so cancelled requests are listed too.
    files.push_back(request);
    return TakeAnswer(fileAnswers);
}

std::optional<QString> ScriptedDialogs::Prompt(const PromptRequest& request, QWidget*) {
    prompts.push_back(request);
    return TakeAnswer(promptAnswers);
}

QStringList ScriptedDialogs::MessageTexts() const {
    QStringList texts;
    // Texts come in the order they were raised, non-modal ones included.
    for (const auto& m : messages) texts << m.text;
    return texts;
}

}  // namespace orvi
