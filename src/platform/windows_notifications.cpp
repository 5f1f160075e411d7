// Arrival and removal notifications over a message-only window registered for the HID
// interface class (RegisterDeviceNotificationW: the A variant loses the path, and
// CM_Register_Notification is not everywhere). The window lives on the thread that
// opened the source, which pumps its messages in nextNotification.
#include "platform/notifications.hpp"

#include <windows.h>
#include <dbt.h>
extern "C" {
#include <hidsdi.h>
}

#include <deque>
#include <new>

namespace zhid::platform {

namespace {

constexpr UINT wakeMessage = WM_APP + 0x21;
// WM_DEVICECHANGE is sent, so GetMessageW handles it inside and keeps waiting: a posted
// nudge makes it return to the queued notification.
constexpr UINT nudgeMessage = WM_APP + 0x22;
const wchar_t* const className = L"zhid.notifications";

struct Source {
  HWND window = nullptr;
  HDEVNOTIFY registration = nullptr;
  std::deque<Notification> queued;
  bool woken = false;
  bool closed = false;
};

std::string narrow(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], bytes, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(bytes - 1));
  return result;
}

void queueDeviceChange(Source& source, WPARAM event, LPARAM data) {
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
  const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
  Notification notification;
  notification.kind =
      event == DBT_DEVICEARRIVAL ? Notification::Kind::arrival : Notification::Kind::removal;
  notification.path = narrow(record->dbcc_name);
  source.queued.push_back(std::move(notification));
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* source = reinterpret_cast<Source*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (source != nullptr && message == wakeMessage) {
    source->woken = true;
    return 0;
  }
  if (message == nudgeMessage) return 0;
  if (source != nullptr && message == WM_DEVICECHANGE &&
      (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
    // Nothing may unwind through the window manager's frames: a notification that
    // finds no memory is dropped.
    try {
      queueDeviceChange(*source, wParam, lParam);
    } catch (...) {
    }
    PostMessageW(window, nudgeMessage, 0, 0);
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&windowProcedure), &module);
  return module;
}

bool registerWindowClass(HINSTANCE module) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HDEVNOTIFY registerForHidInterfaces(HWND window) {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  HidD_GetHidGuid(&filter.dbcc_classguid);
  return RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

}  // namespace

NotificationSource openNotifications() {
  const HINSTANCE module = thisModule();
  if (!registerWindowClass(module)) return nullptr;
  auto* source = new (std::nothrow) Source;
  if (source == nullptr) return nullptr;
  source->window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (source->window != nullptr) {
    SetWindowLongPtrW(source->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(source));
    source->registration = registerForHidInterfaces(source->window);
    if (source->registration != nullptr) return source;
    DestroyWindow(source->window);
  }
  delete source;
  return nullptr;
}

Notification nextNotification(NotificationSource handle) {
  auto& source = *static_cast<Source*>(handle);
  for (;;) {
    if (!source.queued.empty()) {
      Notification next = std::move(source.queued.front());
      source.queued.pop_front();
      return next;
    }
    if (source.woken) {
      source.woken = false;
      return {Notification::Kind::woken, {}};
    }
    MSG message;
    if (source.closed || GetMessageW(&message, nullptr, 0, 0) <= 0) {
      source.closed = true;  // WM_QUIT or a failure: nothing more will come
      return {Notification::Kind::closed, {}};
    }
    DispatchMessageW(&message);
  }
}

void wakeNotifications(NotificationSource handle) {
  PostMessageW(static_cast<Source*>(handle)->window, wakeMessage, 0, 0);
}

void closeNotifications(NotificationSource handle) {
  auto* source = static_cast<Source*>(handle);
  UnregisterDeviceNotification(source->registration);
  DestroyWindow(source->window);
  delete source;
}

}  // namespace zhid::platform
