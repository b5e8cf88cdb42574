#include "memo_window.h"

FormBWL::FormBWL(QWidget* parent) : ui::Form(parent) {}
