#include "app/job_runner.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <utility>

#include "log/log_entry.h"
#include "tabkit/translated_text.h"

namespace kt730 {

namespace {

// Buttons on the pages that only compute and never send.
bool sends(const QAbstractButton& button) {
    return button.objectName() != QLatin1String("Button13");  // the IEEE 754 calculator
}

// A job's end as a box says it, in the window's language: the jobs word it to follow a name
// ("read: timed out"), a box starts a sentence.
std::string asSentence(const std::string& english) {
    QString text = translatedText(english);
    if (!text.isEmpty() && text.front().isLower()) text.front() = text.front().toUpper();
    return text.toUtf8().toStdString();
}

}  // namespace

JobRunner::JobRunner(Clock& clock, GatedPort& gate, Engine& engine, QWidget& pages,
                     std::function<bool()> portOpen, std::function<std::int32_t()> baudRate,
                     QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      gate_(gate),
      engine_(engine),
      pages_(pages),
      portOpen_(std::move(portOpen)),
      baudRate_(std::move(baudRate)),
      endTimer_(clock.createTimer([this] { finish(); })),
      turnTimer_(clock.createTimer([this] { engineTurnCheck(); })) {
    setObjectName(QStringLiteral("jobBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("jobText"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("jobProgress"));
    bar_->setMaximumWidth(240);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("jobCancel"));
    cancel_->setToolTip(
        tr("End the job after the exchange now on the line; what it has done so far stays done"));
    layout->addWidget(text_, 1);
    layout->addWidget(bar_);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &JobRunner::cancel);
    hide();
}

JobRunner::~JobRunner() {
    // The window is going: nothing more is sent, and the engine's gate opens again. The engine and
    // the gate must still stand: ~Form1 deletes the runner before its members go.
    engine_.setLineGate({});
    client_.reset();
    job_.reset();
    if (ownLine_) gate_.inner().close();
    gate_.setHeld(false);
}

bool JobRunner::startJob(std::shared_ptr<Job> job, JobLine line, JobWatch watch) {
    if (!job) return false;
    // The title in English: the job's own messages begin with it. The window shows it translated.
    const QString title = QString::fromStdString(job->title());
    const QString shownTitle = translatedText(title);
    if (job_) {
        engine_.messages().message(tr("%1: another job is using the line. Wait for it to end or "
                                      "cancel it, then try again.")
                                       .arg(shownTitle)
                                       .toStdString());
        return false;
    }
    const bool own = line.use == JobLine::Use::Own;
    if (own && portOpen_()) {
        engine_.messages().message(tr("%1: the port is open. This opens the port itself at each "
                                      "setting it tries: press Close first.")
                                       .arg(shownTitle)
                                       .toStdString());
        return false;
    }
    if (!own && !portOpen_()) {
        engine_.messages().message(tr("%1: the port is closed. Choose the module's port on the "
                                      "System Parameter tab and press Open first.")
                                       .arg(shownTitle)
                                       .toStdString());
        return false;
    }
    if (engine_.timer4().isEnabled()) {
        engine_.messages().message(tr("%1: the port closes in a moment, after the RS485 baud rate "
                                      "command. Open it again at the new settings first.")
                                       .arg(shownTitle)
                                       .toStdString());
        return false;
    }
    job_ = std::move(job);
    title_ = title;
    watch_ = std::move(watch);
    ownLine_ = own;
    lines_ = line.lines;
    if (line.use == JobLine::Use::Shared) {
        shareLine(title);
    } else {
        holdLine(title);
    }
    engine_.observers().eventNoted("job started: " + job_->title());
    // The job is kept here as well: whatever its start does, it stands until it has ended.
    const std::shared_ptr<Job> running = job_;
    running->start(
        *client_,
        [this](const JobProgress& p) {
            text_->setText(translatedText(p.step));
            bar_->setRange(0, std::max(p.total, 0));
            bar_->setValue(p.done);
            if (watch_.progress) watch_.progress(p);
        },
        [this](JobEnd end, const std::string& message) { ended(end, message); });
    return true;
}

ModuleClient* JobRunner::changeLine(const PortSettings& settings, std::string& error) {
    if (!client_ || !ownLine_) {
        error = "no job that opens the port itself is running";
        return nullptr;
    }
    // The engine stays closed throughout: these openings are the job's, and the log notes them
    // as such rather than as the window's Open.
    SerialPort& port = gate_.inner();
    port.close();
    ownLineOpen_ = false;
    const std::string at = sessionlog::portSettingsText(settings);
    if (auto failed = port.open(settings)) {
        engine_.observers().eventNoted("job's port not opened: " + at + ": " + *failed);
        error = *failed;
        return nullptr;
    }
    port.setDtr(lines_.dtr);
    port.setRts(lines_.rts);
    ownLineOpen_ = true;
    engine_.observers().eventNoted("job's port opened: " + at +
                                   (lines_.dtr ? ", DTR on" : ", DTR off") +
                                   (lines_.rts ? ", RTS on" : ", RTS off"));
    client_->setBaudRate(settings.baudRate);
    return client_.get();
}

void JobRunner::holdLine(const QString& title) {
    // Whatever the tabs awaited is over: its reply would now come to the job.
    engine_.abandonRequest();
    gate_.setHeld(true);
    client_ =
        std::make_unique<ModuleClient>(clock_, gate_.inner(), &engine_.observers(), baudRate_());
    const QString why = tr("Not now: the job \"%1\" is using the line. Wait for it "
                           "to end or press Cancel below.")
                            .arg(translatedText(title));
    for (QAbstractButton* button : pages_.findChildren<QAbstractButton*>()) {
        if (!button->isEnabled() || !sends(*button) || !button->inherits("QPushButton")) continue;
        disabled_.push_back({button, button->toolTip()});
        button->setEnabled(false);
        button->setToolTip(why);
    }
    showBar(title);
}

void JobRunner::shareLine(const QString& title) {
    // The tabs keep the line's use: what they await stays theirs, and each of their sends waits
    // for the job's exchange in flight.
    sharing_ = true;
    client_ =
        std::make_unique<ModuleClient>(clock_, gate_.inner(), &engine_.observers(), baudRate_());
    engine_.setLineGate([this](Engine::SendStep step) { engineWants(std::move(step)); });
    if (engine_.exchangeOpen()) {
        // A tab's request was already on the line: the job waits until it has ended.
        turnAsked_ = true;
        client_->lendLine([this] {
            turnAsked_ = false;
            engineTurn_ = true;
            lastEngineWrite_ = clock_.now();
            turnTimer_->start(kEngineTurnCheck);
        });
    }
    showBar(title);
}

void JobRunner::engineWants(Engine::SendStep step) {
    if (engineTurn_) {
        step();
        lastEngineWrite_ = clock_.now();
        return;
    }
    waitingSteps_.push_back(std::move(step));
    if (turnAsked_) return;
    turnAsked_ = true;
    client_->lendLine([this] {
        turnAsked_ = false;
        engineTurn_ = true;
        std::vector<Engine::SendStep> steps;
        steps.swap(waitingSteps_);
        for (Engine::SendStep& s : steps) s();
        lastEngineWrite_ = clock_.now();
        turnTimer_->start(kEngineTurnCheck);
    });
}

void JobRunner::engineTurnCheck() {
    turnTimer_->stop();
    if (!engineTurn_ || !client_) return;
    if (engine_.exchangeOpen() || clock_.now() - lastEngineWrite_ < kEngineTurnAtLeast) {
        turnTimer_->start(kEngineTurnCheck);
        return;
    }
    engineTurn_ = false;
    client_->takeLineBack();
}

void JobRunner::showBar(const QString& title) {
    text_->setText(translatedText(title));
    bar_->setRange(0, 0);
    cancel_->setEnabled(true);
    show();
}

void JobRunner::cancel() {
    if (!client_ || ending_) return;
    cancel_->setEnabled(false);
    text_->setText(tr("%1 — cancelling after the exchange in flight").arg(text_->text()));
    client_->cancel();
    if (job_) job_->cancel();
}

void JobRunner::portGone() {
    if (!client_) return;
    portGone_ = true;
    client_->portGone();
}

void JobRunner::ended(JobEnd end, const std::string& message) {
    if (ending_) return;
    ending_ = true;
    end_ = end;
    endMessage_ = message;
    // The job and its client are still on the stack here; they end once it has unwound.
    endTimer_->start(Millis{0});
}

void JobRunner::finish() {
    endTimer_->stop();
    const bool portGone = portGone_;
    giveLineBack();
    const char* how = end_ == JobEnd::Done     ? "job done: "
                      : end_ == JobEnd::Failed ? "job failed: "
                                               : "job cancelled: ";
    engine_.observers().eventNoted(how + endMessage_);
    const QString message = QString::fromStdString(endMessage_);
    if (showNote_) showNote_(endNote(title_, end_, message));
    // An unplugged adapter has had its one message from the window.
    if (end_ == JobEnd::Failed && !portGone && !watch_.reportsFailure) {
        engine_.messages().message(asSentence(endMessage_));
    }
    emit jobEnded(end_, message);
    if (Job::EndHandler then = std::exchange(watch_, {}).ended) then(end_, endMessage_);
    std::vector<std::function<void()>> then;
    then.swap(whenIdle_);
    for (auto& f : then) f();
}

void JobRunner::giveLineBack() {
    const bool shared = sharing_;
    engine_.setLineGate({});
    turnTimer_->stop();
    client_.reset();  // the port's bytes go back to the engine's block handler
    job_.reset();     // the caller may keep it, to read what it found
    if (std::exchange(ownLine_, false)) {
        // The port was closed when the job started, and so it is again.
        gate_.inner().close();
        if (std::exchange(ownLineOpen_, false)) engine_.observers().eventNoted("job's port closed");
    }
    gate_.setHeld(false);
    sharing_ = false;
    engineTurn_ = false;
    turnAsked_ = false;
    // A tab's send that still waited for the job's exchange goes out now.
    std::vector<Engine::SendStep> steps;
    steps.swap(waitingSteps_);
    for (Engine::SendStep& step : steps) step();
    // On a held line the tabs awaited nothing; a shared line's request of a tab stays the tab's.
    if (!shared) engine_.abandonRequest();
    for (const Disabled& d : disabled_) {
        if (!d.button) continue;
        d.button->setToolTip(d.toolTip);
        d.button->setEnabled(true);
    }
    disabled_.clear();
    hide();
    ending_ = false;
    portGone_ = false;
}

QString JobRunner::endNote(const QString& title, JobEnd end, const QString& message) {
    // A message that starts with the title (a request sequence's) says it once.
    // Read in English, as the job words it; the line is put together in the window's language.
    QString what = message;
    if (what.startsWith(title + QStringLiteral(": "))) what = what.mid(title.size() + 2);
    const bool fullStop = !what.endsWith(QLatin1Char('.'));  // the line ends with `what`
    const QString shownTitle = translatedText(title);
    const QString shownWhat = translatedText(what);
    QString note;
    switch (end) {
        case JobEnd::Done:
            note = tr("%1: %2", "a job's title and how it ended").arg(shownTitle, shownWhat);
            break;
        case JobEnd::Failed:
            note = tr("%1 failed: %2").arg(shownTitle, shownWhat);
            break;
        case JobEnd::Cancelled:
            note = what.contains(QStringLiteral("cancel"), Qt::CaseInsensitive)
                       ? tr("%1: %2", "a job's title and how it ended").arg(shownTitle, shownWhat)
                       : tr("%1: cancelled, %2").arg(shownTitle, shownWhat);
            break;
    }
    if (fullStop) note += QLatin1Char('.');
    return note;
}

void JobRunner::whenIdle(std::function<void()> then) {
    if (!job_) {
        then();
        return;
    }
    whenIdle_.push_back(std::move(then));
}

}  // namespace kt730
