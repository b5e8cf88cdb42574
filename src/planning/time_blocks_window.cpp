#include "time_blocks_window.h"

FormSJHF::FormSJHF(QWidget* parent) : ui::Form(parent) {}
