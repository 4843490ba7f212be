#include <gtest/gtest.h>

#include <QStringList>
#include <QUuid>

#include "plugins/host/KestrumPlugin.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/share/KestrumPluginShare.h"
#include "tests/sumbrook/SumbrookPlugin.h"
#include "tests/support/TempHome.h"

using namespace kestrum;
using namespace kestrum::test;

TEST(SumbrookIdentity, TheHostReadsTheAuthorInformationAndListsThePlugin)
{
    TKestrumPlugin plugin(sumbrookPlugin());
    EXPECT_EQ(plugin.VerInfo.PluginName, u"Sumbrook Plugin");
    EXPECT_EQ(plugin.VerInfo.PluginVersion, u"1.1");
    EXPECT_EQ(plugin.VerInfo.PluginLicense, u"Apache 2.0");
    EXPECT_TRUE(plugin.VerInfo.PluginMoreInfo.isEmpty());
    EXPECT_FALSE(plugin.VerInfo.PluginAuthor.isEmpty());
    EXPECT_FALSE(plugin.VerInfo.PluginCopyright.isEmpty());

    ShippedPluginFolder folder;
    QStringList lines;
    TKestrumPluginClient::GetVersionInfoOfPlugins(lines);
    EXPECT_TRUE(lines.contains(u"[ Sumbrook.spl ]")) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Sumbrook Plugin 1.1 by ") + plugin.VerInfo.PluginAuthor));
}
