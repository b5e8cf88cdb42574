#include <QApplication>

#include "startup/start_sequence.h"

int main(int argc, char** argv) {
    // The program takes no command line; Qt would act on its own options (-stylesheet,
    // -reverse, -platform ...), so it sees the program's name alone.
    static char fallbackName[] = "qinghe";
    char* qtArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    QApplication app(qtArgc, qtArgv);
    return pd::Main(app);
}
