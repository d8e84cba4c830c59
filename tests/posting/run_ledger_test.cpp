// What a posting run leaves in the ledger for its report, on the engine's fake clock: when each request
// went out and its reply came back, the refused records with their reason, the settings it went by,
// and the export file of the run in place of ImportData without the setting changing.
#include "support/engine_bench.h"
#include "util/error.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

class RunLedgerTest : public ::testing::Test, protected test::EngineBench {};

TEST_F(RunLedgerTest, EachRecordKeepsItsTimesAndARefusedOneItsReason)
{
    oneTrackedFieldForm();
    data.FieldsTable.setText("Required", "True");
    data.FieldsTable.post();
    dir.write("other.txt", "1001\n\n1002\n");
    set("URL", "http://user:secret@127.0.0.1:9/form");
    engine.setExportOverride(dir.file("other.txt"));
    clock.now = 50000;
    engine.runPosting();

    DeliveryLedger ledger(data.database());
    const std::optional<RunRecord> run = ledger.run(0);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exportFile, dir.file("other.txt"));
    EXPECT_EQ(data.SettingsTable.text("ImportData"), dir.file("export.txt")) << "the setting is not changed";
    EXPECT_NE(run->settings.find("URL: http://127.0.0.1:9/form\n"), std::string::npos) << run->settings;
    EXPECT_EQ(run->settings.find("secret"), std::string::npos) << "no password in what a report shows";

    const std::vector<DeliveryRecord> rows = ledger.deliveriesOf(run->run);
    ASSERT_EQ(rows.size(), 3u);
    // One second's pause after each request and after each tracking record: the second request goes
    // out two seconds after the first; the fake client answers at once.
    EXPECT_EQ(rows[0].key, "1001");
    EXPECT_EQ(rows[0].requestMs, 0);
    EXPECT_EQ(rows[0].replyMs, 0);
    EXPECT_EQ(rows[1].state, "refused");
    EXPECT_EQ(rows[1].message, "Missing required fields: ACCT");
    EXPECT_EQ(rows[1].requestMs, -1);
    EXPECT_EQ(rows[2].key, "1002");
    EXPECT_EQ(rows[2].requestMs, 2000);
    EXPECT_EQ(rows[2].replyMs, 2000);
    EXPECT_TRUE(ledger.unresolved().empty());
}

TEST_F(RunLedgerTest, AFailedRequestKeepsWhenItFailed)
{
    oneTrackedFieldForm();
    client.failures.push_back({"HTTP/1.1 404 Not Found", RequestFate::Answered, 404, ""});
    EXPECT_THROW(engine.runPosting(), Error);
    const std::vector<DeliveryRecord> rows = DeliveryLedger(data.database()).deliveriesOf(engine.runNumber());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, "failed");
    EXPECT_EQ(rows[0].requestMs, 0);
    EXPECT_EQ(rows[0].replyMs, 0);
}

}  // namespace
}  // namespace torvane
