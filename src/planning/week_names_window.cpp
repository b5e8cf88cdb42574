#include "week_names_window.h"

FormMZMM::FormMZMM(QWidget* parent) : ui::Form(parent) {}
