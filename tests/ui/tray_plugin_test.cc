/*
 * Plays the desktop's side of the tray protocol: a D-Bus test peer serves the status notifier
 * watcher, the plugin registers with it, and the test then calls the item and its menu as a tray
 * host would. The watcher has to be served before the tray is first used, because without a host
 * the calls throw TrayUnavailable. The service name caught at registration is the destination of
 * the later calls. Clicks and menu choices come back as signals, so the tests spin until these
 * have arrived.
 */
#include <gtest/gtest.h>

#include "dbus_test_peer.h"
#include "registry/plugin_registry.h"
#include "tray/tray_plugin.h"
#include "utils/app_paths.h"

namespace melliwax {
namespace {

using plugins::PluginRegistry;
using plugins::TrayMenuItem;
using testing::DbusTestPeer;
using testing::spinUntil;

constexpr char kWatcherXml[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)xml";

const std::vector<TrayMenuItem> kMenu = {
    {"show", "Show Window", false}, {"", "", true}, {"quit", "Quit", false}};

// Clears the registry before registering the plugin, so the tray handed back comes from this
// registration. The reference comes out of `registry`, which the caller keeps alive while using
// the tray.
plugins::Tray& freshTray(PluginRegistry& registry) {
  registry.clear();
  tray_plugin_register_with_registrar(*registry.registrarForPlugin("TrayPlugin"));
  return registry.tray();
}

TEST(TrayPlugin, WithoutATrayHostEveryCallSaysTheTrayIsUnavailable) {
  PluginRegistry registry;
  auto& tray = freshTray(registry);
  EXPECT_THROW(tray.setIcon(assetPath("icons/tray_icon.png")), plugins::TrayUnavailable);
  EXPECT_THROW(tray.setToolTip("melliwax"), plugins::TrayUnavailable);
}

TEST(TrayPlugin, RegistersWithTheHostAndReportsClicksAndMenuChoices) {
  std::string registered;
  DbusTestPeer host;
  host.serve("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml,
             [&registered](const std::string&, GVariant* parameters) -> GVariant* {
               const gchar* service = nullptr;
               // "&s" borrows the text from `parameters`, so it is copied into `registered` for
               // use after the handler returns.
               g_variant_get(parameters, "(&s)", &service);
               registered = service;
               // The method has no out argument in kWatcherXml, so there is no value to answer
               // with.
               return nullptr;
             });

  PluginRegistry registry;
  auto& tray = freshTray(registry);
  int leftClicks = 0;
  std::vector<std::string> chosen;
  tray.signalLeftClick().connect([&leftClicks] { ++leftClicks; });
  tray.signalMenuItemClicked().connect([&chosen](const std::string& key) { chosen.push_back(key); });
  tray.setIcon(assetPath("icons/tray_icon.png"));
  tray.setToolTip("melliwax");
  tray.setContextMenu(kMenu);

  ASSERT_TRUE(spinUntil([&registered] { return !registered.empty(); }));

  GVariant* toolTip = host.call(registered, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                g_variant_new("(ss)", "org.kde.StatusNotifierItem", "ToolTip"));
  ASSERT_NE(toolTip, nullptr) << host.lastError();
  GVariant* value = nullptr;
  // Unpacking "v" gives a new reference to the inner value, so both it and the reply are released
  // below.
  g_variant_get(toolTip, "(v)", &value);
  const gchar* title = nullptr;
  // A tooltip is a struct of icon name, pixmaps, title and text, so the title is child 2. It is
  // borrowed from `value` and must be compared before the unref.
  g_variant_get_child(value, 2, "&s", &title);
  EXPECT_STREQ(title, "melliwax");
  g_variant_unref(value);
  g_variant_unref(toolTip);

  GVariant* pixmaps = host.call(registered, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"));
  ASSERT_NE(pixmaps, nullptr);
  g_variant_get(pixmaps, "(v)", &value);
  EXPECT_GE(g_variant_n_children(value), 1u);
  g_variant_unref(value);
  g_variant_unref(pixmaps);

  GVariant* activated = host.call(registered, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                                  g_variant_new("(ii)", 10, 10));
  ASSERT_NE(activated, nullptr) << host.lastError();
  g_variant_unref(activated);
  EXPECT_TRUE(spinUntil([&leftClicks] { return leftClicks == 1; }));

  // Find the "Quit" entry in the exported menu and click it the way a tray host does.
  GVariant* layout = host.call(registered, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_NE(layout, nullptr) << host.lastError();
  // The reply is a revision followed by the root item; an item is its id, its properties and its
  // children, hence child 1 here and child 2 below.
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<std::pair<int, std::string>> entries;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* properties = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    properties = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    g_variant_lookup(properties, "label", "&s", &label);
    // The separator carries no label; the "-" keeps its place in the list, so "Quit" stays at
    // index 2.
    entries.emplace_back(id, label != nullptr ? label : "-");
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].second, "Show Window");
  EXPECT_EQ(entries[2].second, "Quit");

  // The host sends the item's numeric id from the layout, and the plugin has to turn it back into
  // the key "quit".
  GVariant* clicked =
      host.call(registered, "/MenuBar", "com.canonical.dbusmenu", "Event",
                g_variant_new("(isvu)", entries[2].first, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_NE(clicked, nullptr) << host.lastError();
  g_variant_unref(clicked);
  EXPECT_TRUE(spinUntil([&chosen] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<std::string>{"quit"});

  tray.destroy();
}

}  // namespace
}  // namespace melliwax
