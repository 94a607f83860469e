// A text setting that its dialog field, once there is one, keeps up to date.
#include "app/SetupText.h"

void SetupText::setText(const QString& text)
{
    if (field_)
        field_->setText(text); // its change signal updates the value
    else
        value_ = text.left(maxLength_);
}

void SetupText::Bind(QLineEdit* field)
{
    field_ = field;
    field->setMaxLength(maxLength_);
    field->setText(value_);
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [this](const QString& text) { value_ = text; });
}
