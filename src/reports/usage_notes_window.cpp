#include "usage_notes_window.h"

FormSYSM::FormSYSM(QWidget* parent) : ui::Form(parent) {}
