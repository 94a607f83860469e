// One text setting of the settings holder: its value, which is what its field in the setup
// dialog shows while the dialog's pages exist.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

class SetupText {
public:
    // A field with a length of its own cuts a longer value as the field itself would.
    explicit SetupText(int maxLength = 32767) : maxLength_(maxLength) {}

    QString text() const { return value_; }
    void setText(const QString& text);
    void clear() { setText(QString()); }
    int maxLength() const { return maxLength_; }

    // The dialog's field for this setting: it shows the value, and from now on what is typed
    // there is the value at once.
    void Bind(QLineEdit* field);
    // That field; null until the dialog's pages are built.
    QLineEdit* Field() const { return field_; }

private:
    QString value_;
    int maxLength_;
    QPointer<QLineEdit> field_;
};
