#pragma once

#include "calendar_driver.h"
#include "save_question.h"
#include "scratch_folder.h"

#include <QList>
#include <QLocale>
#include <QTest>

#include <memory>
#include <optional>

// The memo windows' tests: a calendar in a scratch folder of its own, whose save questions are
// noted and answered in turn from a list (KeepEditing once it runs out).
class MemoSession {
protected:
    // Before each test: a fresh folder, nothing asked, Japanese dates.
    void beginSession()
    {
        scratch.emplace();
        QVERIFY(scratch->isReady());
        asked.clear();
        answers.clear();
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    }

    // After each test. Windows left open by a failing test must not save into the next
    // test's folder.
    void endSession()
    {
        answers = {mbp::SaveChoice::Discard, mbp::SaveChoice::Discard, mbp::SaveChoice::Discard};
        closeWindow(windows::dayMemo);
        closeWindow(windows::todo);
        driver.reset();
        scratch.reset();
    }

    mbp::Main *startCalendar(QDate day)
    {
        driver.reset(); // the window before closes first, as it would at the end of a run
        driver = std::make_unique<CalendarDriver>(
            day, [this](QWidget *, const mbp::SaveProblem &problem) {
                asked.append(problem);
                return answers.isEmpty() ? mbp::SaveChoice::KeepEditing : answers.takeFirst();
            });
        // The journals lie apart from the memos, as in the user's state folder.
        driver->window.setStateFolder(scratch->filePath(QStringLiteral("state")));
        return &driver->window;
    }

    mbp::DayCellWidget *cellOf(int day) { return driver->day(day); }
    void doubleClick(int day) { driver->doubleClickDay(day); }

    std::optional<ScratchFolder> scratch;
    std::unique_ptr<CalendarDriver> driver;
    QList<mbp::SaveProblem> asked;
    QList<mbp::SaveChoice> answers;
};
