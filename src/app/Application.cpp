#include "app/Application.h"

#include <QApplication>
#include <QMainWindow>

int RunApplication(QApplication& app) {
    QApplication::setApplicationName("Hask Utility");
    QMainWindow frame;
    frame.setWindowTitle("Hask TZR Utility");
    frame.resize(1024, 768);
    frame.show();
    return app.exec();
}
