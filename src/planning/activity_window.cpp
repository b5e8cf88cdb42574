#include "activity_window.h"

FormHDXM::FormHDXM(QWidget* parent) : ui::Form(parent) {}
