// A first start whose creation of PD.mdb fails at each of its file operations in turn (once,
// for good, or as a killed process): the next start still opens a complete, sound database.
#include <gtest/gtest.h>

#include "faults/sweep.h"
#include "startup/start_sequence.h"
#include "weekview/main_window.h"

namespace {

using testing_support::MessageRecorder;

// Starts the program in the folder; the database it opened, or the start's messages.
QStringList StartAgain(const QString& folder, QStringList* messages) {
    pd::SetProgramFolder(folder);
    MessageRecorder msgs;
    QStringList dump;
    {
        // The inner block destroys started before the caller opens the same file for its integrity
        // check.
        std::unique_ptr<pd::Started> started = pd::StartUp();
        if (started) dump = faults::Dump(started->db->Handle());
        // Cleared while started still exists, so the program is not left with a pointer to a
        // database that is gone.
        pd::SetAppDatabase(nullptr);
    }
    *messages = msgs.Texts();
    return dump;
}

class FirstStartSweep : public ::testing::TestWithParam<faults::Variant> {};

TEST_P(FirstStartSweep, NextStartOpensACompleteDatabase) {
    const faults::Variant variant = GetParam();
    faults::Sweep sweep;  // no template: the folder holds no PD.mdb
    const faults::Action start = [](const faults::Fire& fire, MessageRecorder&) {
        // Declared outside the guarded call: fire disarms the fault when StartUp returns, so
        // destroying started is neither counted nor failed.
        std::unique_ptr<pd::Started> started;
        fire([&] { started = pd::StartUp(); });
        pd::SetAppDatabase(nullptr);
    };

    // The count does not get as far as INT_MAX, so nothing fails. This run supplies the model dump
    // and the number of positions to sweep.
    const faults::Outcome done = sweep.Run(start, INT_MAX, variant);
    ASSERT_TRUE(done.messages.isEmpty()) << done.messages.join('|').toStdString();
    ASSERT_EQ(done.integrity, "ok");
    const QStringList fresh = done.disk;
    const int positions = done.counted;
    ASSERT_GT(positions, 0);
    RecordProperty("positions", positions);

    int lockedOut = 0, corrupt = 0;
    QStringList details;
    for (int n = 1; n <= positions; ++n) {
        const faults::Outcome o = sweep.Run(start, n, variant);
        ASSERT_TRUE(o.fired) << "position " << n << " of " << positions << " was not reached";
        QStringList messages;
        const QStringList next = StartAgain(o.folder, &messages);
        QString integrity;
        // Checked again after the start, which may have written to the file since Run looked at
        // it.
        faults::DumpFile(o.folder + "/PD.mdb", &integrity);
        // A start that gives no database returns an empty dump, which differs from fresh, so a
        // refused start and wrong content both count here.
        const bool bad = next != fresh || !messages.isEmpty();
        if (bad) ++lockedOut;
        if (integrity != "ok") ++corrupt;
        // Only the first four bad positions are described; the counters go on. One position can
        // raise both counters.
        if ((bad || integrity != "ok") && details.size() < 4)
            details << QStringLiteral("position %1 (%2): next start says \"%3\", %4, integrity %5")
                           .arg(n)
                           .arg(QString::fromLatin1(faults::OpName(o.op)),
                                messages.join(QStringLiteral(" | ")),
                                faults::FirstDifference(next, fresh), integrity);
    }
    EXPECT_EQ(lockedOut + corrupt, 0) << positions << " positions: " << lockedOut
                                      << " next starts fail or differ, " << corrupt << " corrupt\n"
                                      << details.join('\n').toStdString();
}

// The suffix becomes part of the test's name, where gtest takes only letters, digits and
// underscores, so a new variant's name has to keep to these.
INSTANTIATE_TEST_SUITE_P(Creation, FirstStartSweep, ::testing::ValuesIn(faults::kVariants),
                         [](const ::testing::TestParamInfo<faults::Variant>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
