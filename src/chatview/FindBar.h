// The find bar under the chat view: a word to look for, the next and previous place of it.
#pragma once

#include <QWidget>

class ChatView;
class QLabel;
class QLineEdit;

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(ChatView* view);

    // Shows the bar at the bottom of the view with the keyboard in its text box.
    void Open();
    void Close();
    // The next place (forward) or the previous one.
    void Step(bool forward);
    // Where the bar sits in its view.
    QRect Place() const;
    QLineEdit* Box() const { return box_; }
    QString Status() const;

signals:
    // The view keeps this much room for the bar under its lines.
    void Opened(int height);
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search(bool forward, bool again);

    ChatView* view_;
    QLineEdit* box_;
    QLabel* status_;
};
