#include "statistics_window.h"

FormTJFX::FormTJFX(QWidget* parent) : ui::Form(parent) {}
