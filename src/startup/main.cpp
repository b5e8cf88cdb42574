#include <QApplication>

#include "startup/start_sequence.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return pd::Main(app);
}
