// The small value dialogs and the main frame's "Font Size Change".

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "ShellTestSupport.h"
#include "app/DlgCommision.h"
#include "app/DlgFirmwareUpdatePort.h"
#include "app/DlgFontSize.h"
#include "app/DlgORVI_Device_Status.h"
#include "app/DlgTZR_ConfigWrite.h"
#include "platform/GridCtrl.h"

namespace {

// Drives the small value dialogs by writing to their edits and clicking their buttons, then checks
// which values reach the members that callers read. Members set before show() fill the widgets,
// and the tests expect an accepting close to copy the texts back while a cancel leaves the members
// alone. Message boxes go to a scripted layer that records them, so a refused entry can be checked
// without a user. The last test goes through the main frame instead: its font size action opens
// the dialog modally, and the result is followed into the frame, the config file and a newly
// opened view.
class ValueDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        dialogs = new orvi::ScriptedDialogs;
        // The unique_ptr passes ownership to the dialog layer; the raw pointer is only borrowed to
        // read the recorded messages.
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
    }
    void TearDown() override { orvi::SetDialogs(nullptr); }

    static void Press(QWidget* target, int key) {
        // sendEvent delivers synchronously and does not take ownership, so the event can live on
        // the stack. It carries no text, so this suits Return and Escape but would not type
        // characters.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    orvi::ScriptedDialogs* dialogs = nullptr;
};

}  // namespace

TEST_F(ValueDialogs, CommisionShowsItsPresetsAndReturnsTheTextsAsTyped) {
    CDlgCommision dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Commision");
    const QLineEdit* edits[] = {dlg.m_editVoltage, dlg.m_editCurrent, dlg.m_editFrequency,
                                dlg.m_editSpeed,   dlg.m_editVtRatio, dlg.m_editCtRatio};
    const char* shown[] = {"0.0", "0.0", "0.0", "0", "0.0", "0.0"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(edits[i]->text(), shown[i]) << i;
    EXPECT_EQ(dlg.m_comboConnection->currentText(), "Star");
    EXPECT_EQ(dlg.m_comboConnection->count(), 2);

    dlg.m_editVoltage->setText("380.5");
    // A text that is no number is accepted here without a message; the caller gets the string
    // unchecked.
    dlg.m_editSpeed->setText("abc");
    dlg.m_comboConnection->setCurrentIndex(1);
    dlg.m_btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strVoltage, "380.5");
    EXPECT_EQ(dlg.m_strSpeed, "abc");
    EXPECT_EQ(dlg.m_nConnection, 1);
    EXPECT_TRUE(dialogs->messages.empty());

    CDlgCommision cancelled;
    cancelled.m_strCurrent = "12.5";
    cancelled.show();
    EXPECT_EQ(cancelled.m_editCurrent->text(), "12.5");
    cancelled.m_editCurrent->setText("99");
    cancelled.m_btnCancel->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.m_strCurrent, "12.5");
}

TEST_F(ValueDialogs, ConfigWriteTakesEnterAsWriteAndEscapeAsCancel) {
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        CDlgTZR_ConfigWrite dlg;
        dlg.m_strLabel = "Rated Current";
        dlg.m_strValue = "5.0";
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "Diagnosis Setup");
        EXPECT_EQ(dlg.m_staticLabel->text(), "Rated Current");
        EXPECT_EQ(dlg.m_editValue->text(), "5.0");
        EXPECT_EQ(dlg.m_btnWrite->text(), "WRITE");
        dlg.m_editValue->setText("7.5");
        // The key goes to the edit rather than the dialog, so it must travel from the field up to
        // the dialog to close it.
        Press(dlg.m_editValue, key);
        EXPECT_FALSE(dlg.isVisible());
        if (key == Qt::Key_Return) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.m_strValue, "7.5");
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            EXPECT_EQ(dlg.m_strValue, "5.0");
        }
    }
}

TEST_F(ValueDialogs, IntegerFieldsTakeAnyIntegerAndRefuseOtherTexts) {
    struct Case {
        const char* text;
        bool accepted;
        int value;
    };
    // One sign and surrounding blanks are allowed. Zero and negative values pass too, so the
    // dialogs apply no range of their own; 99999999999 is refused because it does not fit a 32-bit
    // int.
    const Case cases[] = {{"21", true, 21}, {" 0 ", true, 0}, {"-3", true, -3},
                          {"+7", true, 7},   {"abc", false, 0}, {"12.5", false, 0},
                          {"", false, 0},    {"+-5", false, 0}, {"++5", false, 0},
                          {"--5", false, 0}, {"99999999999", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The scripted layer outlives each case, so messages of the previous one must go first.
        dialogs->messages.clear();
        CDlgFontSize font;
        font.m_nSize = 8;
        CDlgFirmwareUpdatePort port;
        port.m_nPort = 3500;
        font.show();
        port.show();
        EXPECT_EQ(font.m_editSize->text(), "8");
        EXPECT_EQ(port.m_editPort->text(), "3500");
        font.m_editSize->setText(c.text);
        port.m_editPort->setText(c.text);
        font.m_btnOk->click();
        port.m_btnOk->click();
        // A refusal keeps the dialog open and its member untouched: "12.5" leaves 8 and 3500 in
        // place, with one message from each dialog.
        EXPECT_EQ(font.isVisible(), !c.accepted);
        EXPECT_EQ(port.isVisible(), !c.accepted);
        EXPECT_EQ(font.m_nSize, c.accepted ? c.value : 8);
        EXPECT_EQ(port.m_nPort, c.accepted ? c.value : 3500);
        const QStringList refused = {"Please enter an integer.", "Please enter an integer."};
        EXPECT_EQ(dialogs->MessageTexts(), c.accepted ? QStringList() : refused);
    }
    CDlgFirmwareUpdatePort port;
    port.m_nPort = 3500;
    port.show();
    EXPECT_EQ(port.windowTitle(), "Frimware Update");
    EXPECT_EQ(port.m_btnCancel->text(), "Cancle");
    // 21 would be accepted on OK, so a port still at 3500 is due to the cancel alone.
    port.m_editPort->setText("21");
    port.m_btnCancel->click();
    EXPECT_EQ(port.result(), QDialog::Rejected);
    EXPECT_EQ(port.m_nPort, 3500);
}

class FontSizeChange : public ::testing::Test, public ShellFixture {};

TEST_F(FontSizeChange, SavesTheSizeIntoTheFileInUseAndLaterViewsUseIt) {
    auto frame = MakeFrame();
    struct Case {
        const char* entered;  // nullptr: Cancel
        int expected;
        bool saved;
    };
    // Order matters, as each case starts from the size the previous one left: the dialog opens
    // with 8, 8, 8 and then 5. An entry of 3 is raised to 5 by the time it reaches the frame.
    const Case cases[] = {
        {nullptr, 8, false},
        {"abc", 8, false},  // refused; the dialog is then cancelled
        {"3", 5, true},
        {"12", 12, true},
    };
    int shown = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered ? c.entered : "<cancel>");
        // With the file gone beforehand, its existence afterwards shows whether this case saved.
        QFile::remove(QString::fromStdString(configPath));
        QString opened;
        // Must exist before the action is triggered, since the modal dialog holds up trigger()
        // until it is closed.
        ModalDriver<CDlgFontSize> driver([&](CDlgFontSize* dlg) {
            opened = dlg->m_editSize->text();
            if (c.entered == nullptr) {
                dlg->m_btnCancel->click();
                return;
            }
            dlg->m_editSize->setText(c.entered);
            dlg->m_btnOk->click();
        });
        frame->Action(ID_FONT_SIZE_CHANGE)->trigger();
        ASSERT_EQ(driver.Seen(), 1);
        EXPECT_EQ(opened, QString::number(shown));
        EXPECT_EQ(frame->m_nFontSize, c.expected);
        ASSERT_EQ(QFile::exists(QString::fromStdString(configPath)), c.saved);
        if (c.saved) {
            // A separate list loads the file, so the size compared comes from disk and not from
            // the frame's memory.
            CDeviceList reread;
            reread.LoadConfig(configPath);
            EXPECT_EQ(reread.m_nFontSize, c.expected);
        }
        shown = c.expected;
    }

    // A view opened now takes the new size.
    CDlgORVI_Device_Status* view = ShowDeviceStatusView(*frame, frame.get());
    ASSERT_NE(view, nullptr);
    // 12 is the size the last case left in the frame.
    EXPECT_EQ(view->m_Grid->font().pointSize(), 12);
}
