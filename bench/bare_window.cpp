// A bare Qt Widgets window, built like the program: the yardstick for its start-up time
// and memory.

#include "first_expose.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QuitOnFirstExpose quit;
    QWidget window;
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
