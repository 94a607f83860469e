// Message boxes and the file-open dialog behind one interface, so tests can record them.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace platform {

enum class BoxIcon { None, Critical, Exclamation, Information };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Modal: returns once the operator has closed the box (other events run meanwhile).
    virtual void MessageBox(const QString& text, const QString& title = QString(),
                            BoxIcon icon = BoxIcon::None) = 0;
    // Returns the chosen path, or empty when cancelled.
    virtual QString OpenFile(const QString& title, const QString& filter) = 0;
    // Returns the chosen folder, or empty when cancelled (or where no dialog can be shown).
    virtual QString ChooseFolder(const QString&, const QString&) { return {}; }
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void MessageBox(const QString& text, const QString& title, BoxIcon icon) override;
    QString OpenFile(const QString& title, const QString& filter) override;
    QString ChooseFolder(const QString& title, const QString& start) override;

private:
    QWidget* parent_;
};

// Records every box and file dialog instead of showing it; OpenFile returns NextFile and
// ChooseFolder NextFolder.
class RecordingDialogs : public Dialogs {
public:
    struct Box {
        QString text;
        QString title;
        BoxIcon icon;
    };
    void MessageBox(const QString& text, const QString& title, BoxIcon icon) override
    {
        boxes.push_back({text, title, icon});
    }
    QString OpenFile(const QString& title, const QString& filter) override
    {
        opens.push_back({title, filter});
        return NextFile;
    }
    QString ChooseFolder(const QString& title, const QString&) override
    {
        opens.push_back({title, QString()});
        return NextFolder;
    }

    struct Open {
        QString title;
        QString filter;
    };
    QList<Box> boxes;
    QList<Open> opens;
    QString NextFile;
    QString NextFolder;
};

} // namespace platform
