/*
 * Keeps the screen awake by steering what is held toward what is wanted. setInhibited records the
 * wish, and reconcile compares it with the portal handle or GTK cookie, then requests or
 * withdraws. At most one portal request is outstanding; its answer arrives in inhibitReplied,
 * which reconciles again to catch a wish that changed meanwhile.
 */
#include "services/portal_screen_idle_inhibitor.h"

#include <gtk/gtk.h>

#include "utils/desktop_portal.h"

namespace melliwax {

namespace {

constexpr char kInhibitInterface[] = "org.freedesktop.portal.Inhibit";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr guint32 kInhibitIdle = 8;
constexpr char kReason[] = "A focus interval is running";

}  // namespace

// Takes its own reference when a bus is given; otherwise bus() connects on first need.
PortalScreenIdleInhibitor::PortalScreenIdleInhibitor(AppFileLogger& log, GDBusConnection* bus)
    : log_(log),
      bus_(bus != nullptr ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr),
      cancellable_(g_cancellable_new()) {}

PortalScreenIdleInhibitor::~PortalScreenIdleInhibitor() {
  // The callback of an outstanding call captures this object, so the call is cancelled before
  // anything is released.
  g_cancellable_cancel(cancellable_);
  wanted_ = false;
  pending_ = false;
  withdraw();
  g_object_unref(cancellable_);
  if (bus_ != nullptr) g_object_unref(bus_);
}

void PortalScreenIdleInhibitor::setInhibited(bool inhibited) {
  wanted_ = inhibited;
  if (!inhibited) failed_ = false;
  reconcile();
}

void PortalScreenIdleInhibitor::reconcile() {
  if (pending_) return;  // the answer to the outstanding request reconciles again
  // Zero is GTK's value for no inhibition, so either a handle or a non-zero cookie means something
  // is held.
  const bool held = !requestHandle_.empty() || gtkCookie_ != 0;
  if (wanted_ && !held && !failed_) {
    requestFromPortal();
  } else if (!wanted_ && held) {
    withdraw();
  }
}

GDBusConnection* PortalScreenIdleInhibitor::bus() {
  if (bus_ == nullptr) bus_ = portalBus(nullptr);
  return bus_;
}

void PortalScreenIdleInhibitor::requestFromPortal() {
  GDBusConnection* connection = bus();
  if (connection == nullptr) {
    if (!inhibitWithGtk()) refused("there is no session bus");
    return;
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(kReason));
  // Set before the call, so that a further setInhibited only records the wish until the answer
  // arrives.
  pending_ = true;
  callPortal(connection,
             {.interface = kInhibitInterface,
              .method = "Inhibit",
              .parameters = g_variant_new("(sua{sv})", "", kInhibitIdle, &options),
              .replyType = G_VARIANT_TYPE("(o)")},
             cancellable_, [this](GVariant* reply, const GError* error) { inhibitReplied(reply, error); });
}

void PortalScreenIdleInhibitor::inhibitReplied(GVariant* reply, const GError* error) {
  pending_ = false;
  if (reply != nullptr) {
    const gchar* handle = nullptr;
    // The "&o" format lends a pointer into the reply, so the handle is copied into the string.
    g_variant_get(reply, "(&o)", &handle);
    requestHandle_ = handle;
  } else if (wanted_ && !inhibitWithGtk()) {
    refused(error != nullptr ? error->message : "no answer");
  }
  // If the wish was withdrawn while waiting, a handle that just arrived is closed here; after a
  // refusal, failed_ keeps this from asking again.
  reconcile();
}

bool PortalScreenIdleInhibitor::inhibitWithGtk() {
  GApplication* application = g_application_get_default();
  // Without a GTK application as the process default there is nothing to inhibit through, which
  // counts as a refusal.
  if (application == nullptr || !GTK_IS_APPLICATION(application)) return false;
  GtkApplication* gtkApplication = GTK_APPLICATION(application);
  gtkCookie_ = gtk_application_inhibit(gtkApplication, gtk_application_get_active_window(gtkApplication),
                                       GTK_APPLICATION_INHIBIT_IDLE, kReason);
  return gtkCookie_ != 0;
}

void PortalScreenIdleInhibitor::refused(const std::string& reason) {
  // Asking again at once would only be refused again, over and over.
  failed_ = true;
  if (refusalLogged_) return;
  refusalLogged_ = true;
  log_.warning(
      "The screen may dim or lock during focus intervals and breaks: this desktop did not let melliwax keep "
      "it awake (no screen-idle portal answered, and the session refused idle inhibition). Installing "
      "xdg-desktop-portal with the portal backend of your desktop (for example xdg-desktop-portal-gtk), or "
      "lengthening the screen-blank delay in the desktop settings, avoids this.",
      reason);
}

void PortalScreenIdleInhibitor::withdraw() {
  if (!requestHandle_.empty()) {
    // The portal inhibits for as long as its request object lives, so closing that object ends the
    // inhibition.
    callPortal(bus(), {.path = requestHandle_.c_str(), .interface = kRequestInterface, .method = "Close"});
    requestHandle_.clear();
  }
  if (gtkCookie_ != 0) {
    if (GApplication* application = g_application_get_default();
        application && GTK_IS_APPLICATION(application)) {
      gtk_application_uninhibit(GTK_APPLICATION(application), gtkCookie_);
    }
    // Cleared even when the application is already gone, so that reconcile no longer sees anything
    // held.
    gtkCookie_ = 0;
  }
}

}  // namespace melliwax
