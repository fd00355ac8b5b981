#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace marubo::exchange {

// Hears how far a long exchange has got, and may stop it as a cancel does.
// The default hears nothing and never stops the work.
class Progress {
public:
    virtual ~Progress() = default;
    // The work begins: `total` steps (rows, lines) to come, 0 when not known.
    virtual void begin(qint64 total) { (void)total; }
    // `done` steps are done. False stops the work there (a cancel).
    virtual bool advance(qint64 done) {
        (void)done;
        return true;
    }
    // The work ended after `done` steps, also after a cancel or a failure.
    virtual void end(qint64 done) { (void)done; }
};

// Progress as lines of text for programs without windows: nothing for work
// that ends within the first interval, then one line per interval
// ("ＣＳＶ読込中 12000 / 100000") and a last one at the end.
class PrintedProgress : public Progress {
public:
    PrintedProgress(const QString& label, std::function<void(const QString&)> print,
                    int intervalMs = 1000);
    void begin(qint64 total) override;
    bool advance(qint64 done) override;
    void end(qint64 done) override;

private:
    void show(qint64 done);

    QString label_;
    std::function<void(const QString&)> print_;
    int intervalMs_;
    qint64 total_ = 0;
    QElapsedTimer clock_;
    qint64 lastShown_ = 0; // ms on the clock of the last line printed
    bool printed_ = false;
};

} // namespace marubo::exchange
