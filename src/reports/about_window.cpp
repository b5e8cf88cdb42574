#include "about_window.h"

formgyqh::formgyqh(QWidget* parent) : ui::Form(parent) {}
