#include "main_window.h"

Form0::Form0(QWidget* parent) : ui::Form(parent) {}
