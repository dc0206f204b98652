#pragma once
// Bad texts entered in a settings cell the two ways a user gets them there, typed
// into the cell's editor and pasted with Ctrl+V, each expected to be refused: one
// message that names the cell, the cell showing what it showed before, and nothing
// of the text kept anywhere (the state the caller snapshots: register image, caches)
// nor queued for the device.

#include <QString>
#include <QTableView>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "support/UserInput.h"

namespace badinput {

enum class Way { Typed, Pasted };

inline const char* WayName(Way way) { return way == Way::Typed ? "typed" : "pasted"; }

// A cell and a bad text for it; the message must begin "Out of range: <caption> (",
// the caption being the text of the row's cell in captionCol when that is given,
// else the heading of the cell's column.
struct Case {
    CGridCtrl* grid;
    int row, col;
    const char* text;  // UTF-8
    const char* caption = nullptr;
    int captionCol = -1;
};

struct Probe {
    int device;
    std::function<QStringList()> messages;          // every message shown so far
    std::function<std::vector<uint16_t>()> state;  // what a refused text must leave alone
};

// Enters the text the given way. A drop-down cell whose list alone can be chosen
// (no text line) takes no typing: such a text only arrives by pasting.
inline void Enter(CGridCtrl& grid, int row, int col, const QString& text, Way way) {
    if (way == Way::Pasted) {
        userinput::PasteIntoCell(grid, row, col, text);
        return;
    }
    userinput::TypeIntoCell(grid, row, col, text);
}

inline void ExpectRefused(const Case& c, Way way, const Probe& probe) {
    const QString caption = c.caption != nullptr  ? QString::fromUtf8(c.caption)
                            : c.captionCol >= 0 ? c.grid->GetItemText(c.row, c.captionCol).trimmed()
                                                : c.grid->GetItemText(0, c.col).simplified();
    const std::string where = std::string(WayName(way)) + " \"" + c.text + "\" into " + caption.toStdString() +
                              " (" + std::to_string(c.row) + "," + std::to_string(c.col) + ")";
    SCOPED_TRACE(where);
    ASSERT_TRUE(c.grid->IsCellEditable(c.row, c.col));
    if (way == Way::Pasted && std::string(c.text).empty()) return;  // an empty clipboard pastes nothing
    // The cell opened and left as it was first: a page may store what a cell shows
    // as its edit begins, which is no part of the refused text.
    userinput::DoubleClickCell(*c.grid, c.row, c.col);
    if (QWidget* editor = c.grid->View()->indexWidget(userinput::CellIndex(*c.grid, c.row, c.col)))
        userinput::PressKey(editor, Qt::Key_Escape);
    const QString before = c.grid->GetItemText(c.row, c.col);
    const qsizetype shown = probe.messages().size();
    const std::vector<uint16_t> state = probe.state();
    Enter(*c.grid, c.row, c.col, QString::fromUtf8(c.text), way);

    const QStringList messages = probe.messages().mid(shown);
    ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
    const QString expected = QStringLiteral("Out of range: %1 (").arg(caption);
    EXPECT_TRUE(messages[0].startsWith(expected)) << messages[0].toStdString();
    EXPECT_EQ(c.grid->GetItemText(c.row, c.col), before);
    EXPECT_TRUE(probe.state() == state) << "a refused text changed what the page keeps";
    EXPECT_EQ(g_RequestQueue[probe.device].Pending(), 0);
}

// Every case typed and pasted.
inline void ExpectAllRefused(std::initializer_list<Case> cases, const Probe& probe) {
    for (const Case& c : cases)
        for (Way way : {Way::Typed, Way::Pasted}) ExpectRefused(c, way, probe);
}

}  // namespace badinput
