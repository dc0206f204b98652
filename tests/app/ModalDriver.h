#pragma once
// Acting on a modal dialog that a command opens with exec(): the action runs
// once the dialog of type T is the active modal widget. A dialog the action
// left open, or a modal widget of another type, is rejected, so no test ever
// waits on a dialog. Gives up 5 s after the call when nothing modal opened.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

template <typename T>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T*)> action) : m_action(std::move(action)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        m_timer = std::make_unique<QTimer>();
        m_timer->setInterval(10);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this, deadline] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                if (std::chrono::steady_clock::now() > deadline) m_timer->stop();
                return;
            }
            m_timer->stop();
            if (auto* dialog = qobject_cast<T*>(modal)) {
                ++m_seen;
                m_action(dialog);
                if (dialog->isVisible()) dialog->reject();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                other->reject();
            }
        });
        m_timer->start();
    }

    // How often the action ran (1 when the command opened the dialog).
    int Seen() const { return m_seen; }

private:
    std::function<void(T*)> m_action;
    std::unique_ptr<QTimer> m_timer;
    int m_seen = 0;
};
