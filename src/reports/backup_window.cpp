#include "backup_window.h"

FormDRDC::FormDRDC(QWidget* parent) : ui::Form(parent) {}
