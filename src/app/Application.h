#pragma once

class QApplication;

// Sets up the application object, creates and shows the main window and runs the
// event loop. Returns the exit code.
int RunApplication(QApplication& app);
