/*
 * Checks that a scripted layer can stand in for real dialogs, giving prepared answers and
 * recording what was shown, and that pipe-separated file filters become Qt ones.
 */
#include <gtest/gtest.h>

#include "platform/DialogLayer.h"

using namespace orvi;

TEST(DialogLayer, ScriptedLayerAnswersAndRecords) {
    auto* scripted = new ScriptedDialogs;
    // Ownership moves to the dialog layer; the raw pointer stays for filling the script and
    // reading the records.
    SetDialogs(std::unique_ptr<DialogLayer>(scripted));
    scripted->messageAnswers = {MsgAnswer::No};
    EXPECT_FALSE(AskYesNo("Are you sure want to Reset?", "Reset"));
    EXPECT_TRUE(AskYesNo("Are you sure want to Reset?", "Reset"));  // empty script: Yes
    ShowMessageNonModal("Control Success");
    ASSERT_EQ(scripted->messages.size(), 3u);
    EXPECT_EQ(scripted->messages[0].caption, "Reset");
    EXPECT_EQ(scripted->messages[2].caption, APP_CAPTION);
    EXPECT_FALSE(scripted->messages[2].modal);

    scripted->fileAnswers = {QString("/tmp/a.ini")};
    FileRequest fr;
    fr.title = "DB Write";
    EXPECT_EQ(Dialogs().File(fr, nullptr), QString("/tmp/a.ini"));
    // The only scripted path is used up, so no file comes back.
    EXPECT_FALSE(Dialogs().File(fr, nullptr).has_value());
    SetDialogs(nullptr);
}

TEST(DialogLayer, ConvertsPipeFiltersToQtFilters) {
    // Each pattern is appended in brackets even if its label already shows it, and the trailing
    // pipe adds no empty filter.
    EXPECT_EQ(ConvertFilter("ini Files(*.ini)|*.ini|All Files(*.*)|*.*|"),
              "ini Files(*.ini) (*.ini);;All Files(*.*) (*.*)");
    EXPECT_EQ(ConvertFilter(""), "");
}
