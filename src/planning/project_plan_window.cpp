#include "project_plan_window.h"

FormXMJH::FormXMJH(QWidget* parent) : ui::Form(parent), List1(new QListWidget(this)), Text2(new QLineEdit(this)) {}
void FormXMJH::List1_Click() {}
