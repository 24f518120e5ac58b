/*
 * Shows a tray icon by exporting a StatusNotifierItem object on the session bus and a menu beside
 * it. Nothing touches the bus until the first setter, which goes through ensureRegistered to
 * export the object, request a name and, once that is granted, announce it to the tray host.
 * Setters store state and emit change signals; the host then reads the new values through
 * onGetProperty. Clicks come back through onMethodCall and onMenuItemActivated, which emit the
 * signals of the Tray interface.
 */
#include "tray_plugin.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <string>

namespace {

using melliwax::plugins::PluginRegistrar;
using melliwax::plugins::TrayMenuItem;
using melliwax::plugins::TrayUnavailable;

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";

// GDBus dispatches only what is declared here. Each property needs a branch of the same type in
// onGetProperty, and the methods return no values, which onMethodCall relies on.
constexpr char kItemXml[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewTitle"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// A tray icon as a StatusNotifierItem on the session bus, with its menu exported through
// dbusmenu. Written directly (not through an indicator library) so that a left click on the
// icon reaches the application as Activate.
class StatusNotifierTray final : public melliwax::plugins::Tray {
 public:
  ~StatusNotifierTray() override { destroy(); }

  void setIcon(const std::string& path) override {
    ensureRegistered();
    GError* error = nullptr;
    // Loading comes before the stored icon is touched, so a file that cannot be read leaves the
    // previous icon in place.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
      const std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot load tray icon " + path + ": " + message);
    }
    if (iconPixmap_ != nullptr) g_variant_unref(iconPixmap_);
    // pixmapsOf returns a floating variant; sinking it makes this object the owner, so that it can
    // be served many times.
    iconPixmap_ = g_variant_ref_sink(pixmapsOf(pixbuf));
    g_object_unref(pixbuf);
    // The signal carries no picture; it only tells the host to read IconPixmap again.
    emit("NewIcon", nullptr);
  }

  void setToolTip(const std::string& text) override {
    ensureRegistered();
    toolTip_ = text;
    emit("NewToolTip", nullptr);
    // Title is served from the same text, so it changes as well.
    emit("NewTitle", nullptr);
  }

  // Builds a whole new tree on each call instead of editing the old one. Separators get neither a
  // key nor a handler, so they never report a click.
  void setContextMenu(const std::vector<TrayMenuItem>& items) override {
    ensureRegistered();
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    for (const auto& item : items) {
      DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
      if (item.separator) {
        dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
      } else {
        dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.label.c_str());
        // The entry owns a copy of the key, so it outlives `items` and is freed with the entry.
        g_object_set_data_full(G_OBJECT(entry), "melliwax-key", g_strdup(item.key.c_str()), g_free);
        g_signal_connect(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(onMenuItemActivated),
                         this);
      }
      dbusmenu_menuitem_child_append(root, entry);
      // The parent holds its own reference to the entry, as the server does to the root below, so
      // the local ones are given up.
      g_object_unref(entry);
    }
    dbusmenu_server_set_root(menuServer_, root);
    g_object_unref(root);
  }

  bool isShown() const override { return registered_; }

  // Does nothing when not registered, so the destructor may follow an explicit call. A later
  // setter registers afresh, but the icon and menu must then be set again; the tooltip text is
  // kept.
  void destroy() override {
    if (!registered_) return;
    registered_ = false;
    // Needs connection_, which is therefore released only further down.
    g_dbus_connection_unregister_object(connection_, objectId_);
    g_bus_unown_name(nameId_);
    g_clear_object(&menuServer_);
    g_clear_object(&connection_);
    g_clear_pointer(&iconPixmap_, g_variant_unref);
  }

 private:
  // Called first by each setter. A failure throws TrayUnavailable and leaves registered_ false, so
  // the next setter tries again; the connection is stored in the member only after the export has
  // worked.
  void ensureRegistered() {
    if (registered_) return;
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (connection == nullptr) {
      const std::string message = error->message;
      g_error_free(error);
      throw TrayUnavailable("no session bus: " + message);
    }
    if (!watcherPresent(connection)) {
      g_object_unref(connection);
      throw TrayUnavailable("no system tray host (StatusNotifierWatcher) on the session bus");
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    // There is no handler for setting, since the declared properties are all read-only.
    static const GDBusInterfaceVTable vtable = {onMethodCall, onGetProperty, nullptr, {}};
    // The object is exported before the name is requested, so it can already answer when the host
    // hears of it.
    objectId_ = g_dbus_connection_register_object(connection, kItemPath, node->interfaces[0], &vtable, this,
                                                  nullptr, &error);
    g_dbus_node_info_unref(node);
    if (objectId_ == 0) {
      const std::string message = error->message;
      g_error_free(error);
      g_object_unref(connection);
      throw TrayUnavailable("cannot export the tray item: " + message);
    }
    connection_ = connection;
    menuServer_ = dbusmenu_server_new(kMenuPath);
    // The host looks the item up by this name, so register only once the bus has granted it.
    serviceName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    nameId_ = g_bus_own_name_on_connection(connection_, serviceName_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                           onNameAcquired, nullptr, this, nullptr);
    registered_ = true;
  }

  // Blocks for at most 2000 ms. A failed or timed-out call counts as no watcher.
  static bool watcherPresent(GDBusConnection* connection) {
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr) return false;
    gboolean present = FALSE;
    g_variant_get(reply, "(b)", &present);
    g_variant_unref(reply);
    return present;
  }

  // Runs from the main loop after ensureRegistered has returned, and does not wait for the host's
  // answer either.
  static void onNameAcquired(GDBusConnection* connection, const gchar* name, gpointer) {
    g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", name), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           onRegistered, nullptr);
  }

  static void onRegistered(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply != nullptr) {
      g_variant_unref(reply);
    } else {
      // The setter that started the registration returned long ago, so a refusal can only be
      // logged.
      g_warning("The tray host refused the tray icon: %s", error->message);
      g_error_free(error);
    }
  }

  // The icon as the item protocol wants it: ARGB32 pixels in network byte order.
  static GVariant* pixmapsOf(GdkPixbuf* source) {
    // Offers four sizes so that the host can choose a near one. Each is square, so a picture with
    // other proportions is stretched.
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    for (int size : {22, 32, 48, 64}) {
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, size, size, GDK_INTERP_BILINEAR);
      // Either way rgba is a separate reference with four bytes per pixel, which the loop's step
      // of 4 depends on.
      GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(scaled) ? g_object_ref(scaled)
                                                         : gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
      const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
      const int stride = gdk_pixbuf_get_rowstride(rgba);
      std::string argb;
      argb.reserve(static_cast<std::size_t>(size) * size * 4);
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          // Rows are addressed by stride because they may be padded. With a stride of 88, the
          // pixel at x 3, y 2 starts at byte 2 * 88 + 12 = 188.
          const guchar* p = pixels + y * stride + x * 4;
          // Alpha moves to the front: a pixel stored as 10, 20, 30, 255 is sent as 255, 10, 20,
          // 30. Writing byte by byte gives the same order on every machine.
          argb += static_cast<char>(p[3]);
          argb += static_cast<char>(p[0]);
          argb += static_cast<char>(p[1]);
          argb += static_cast<char>(p[2]);
        }
      }
      // Copies the bytes, so argb can go at the end of this round.
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&pixmaps, "(ii@ay)", size, size, bytes);
      g_object_unref(rgba);
      g_object_unref(scaled);
    }
    return g_variant_builder_end(&pixmaps);
  }

  GVariant* iconPixmaps() const {
    // GDBus consumes the reference a property getter returns, so the stored icon is handed out
    // with an extra one. Before an icon is set, the host gets an empty array of the same type.
    return iconPixmap_ != nullptr ? g_variant_ref(iconPixmap_)
                                  : g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  }

  // Needs connection_, so callers run ensureRegistered first. The null destination broadcasts to
  // whoever listens, and null parameters suit signals without arguments.
  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, signal, parameters,
                                  nullptr);
  }

  static void onMenuItemActivated(DbusmenuMenuitem* entry, guint, gpointer self) {
    const char* key = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "melliwax-key"));
    static_cast<StatusNotifierTray*>(self)->menuItemClicked_.emit(key != nullptr ? key : "");
  }

  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    // Answers before the application's handlers run, so a slow handler does not keep the host
    // waiting. Methods other than Activate are acknowledged and otherwise ignored.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_strcmp0(method, "Activate") == 0) static_cast<StatusNotifierTray*>(self)->leftClick_.emit();
  }

  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer data) {
    auto* self = static_cast<StatusNotifierTray*>(data);
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(g_get_prgname() != nullptr ? g_get_prgname() : "melliwax");
    if (name == "Title") return g_variant_new_string(self->toolTip_.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "IconName") return g_variant_new_string("");
    if (name == "IconPixmap") return self->iconPixmaps();
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    if (name == "ToolTip") {
      // The tooltip text goes into the third field, the title; the picture list stays empty. The @
      // inserts a ready-made variant.
      return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           self->toolTip_.c_str(), "");
    }
    return nullptr;
  }

  // While true, the connection, the exported object, the requested name and the menu server all
  // exist; destroy relies on this.
  bool registered_ = false;
  GDBusConnection* connection_ = nullptr;
  guint objectId_ = 0;
  guint nameId_ = 0;
  std::string serviceName_;
  DbusmenuServer* menuServer_ = nullptr;
  // An owned reference, null until setIcon succeeds and again after destroy.
  GVariant* iconPixmap_ = nullptr;
  std::string toolTip_;
};

}  // namespace

// Creating the tray cannot fail for want of a tray host; that shows only when a setter is called.
void tray_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setTray(std::make_unique<StatusNotifierTray>());
}
