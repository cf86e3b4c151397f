#include "FakeIdleCompositor.h"

#include <algorithm>
#include <atomic>
#include <ext-idle-notify-v1-server-protocol.h>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

namespace lumetra::test {

struct FakeIdleCompositor::State {
    wl_display* display = nullptr;
    int commands[2] = {-1, -1};
    wl_event_source* commandSource = nullptr;
    std::vector<wl_resource*> notifications;
    // Written on the compositor's thread, read on the test's.
    std::atomic<int> asked{0};
    std::atomic<quint32> lastTimeout{0};
};

namespace {

using State = FakeIdleCompositor::State;

void destroyResource(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}

void noNewObject(wl_client*, wl_resource*, uint32_t) {}

const struct wl_seat_interface kSeat = {
    .get_pointer = noNewObject,
    .get_keyboard = noNewObject,
    .get_touch = noNewObject,
    .release = destroyResource,
};

const struct ext_idle_notification_v1_interface kNotification = {
    .destroy = destroyResource,
};

void getIdleNotification(wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout,
                         wl_resource* /*seat*/) {
    auto* state = static_cast<State*>(wl_resource_get_user_data(notifier));
    wl_resource* notification = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                   wl_resource_get_version(notifier), id);
    wl_resource_set_implementation(notification, &kNotification, state, [](wl_resource* gone) {
        auto* s = static_cast<State*>(wl_resource_get_user_data(gone));
        std::erase(s->notifications, gone);
    });
    state->notifications.push_back(notification);
    state->lastTimeout = timeout;
    ++state->asked;
}

const struct ext_idle_notifier_v1_interface kNotifier = {
    .destroy = destroyResource,
    .get_idle_notification = getIdleNotification,
};

void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, int(version), id);
    wl_resource_set_implementation(seat, &kSeat, data, nullptr);
}

void bindNotifier(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* notifier =
        wl_resource_create(client, &ext_idle_notifier_v1_interface, int(version), id);
    wl_resource_set_implementation(notifier, &kNotifier, data, nullptr);
}

// One byte per command from the test's thread: 'i' idle, 'r' input.
int onCommand(int fd, uint32_t, void* data) {
    auto* state = static_cast<State*>(data);
    char command = 0;
    if (read(fd, &command, 1) == 1) {
        for (wl_resource* notification : state->notifications) {
            if (command == 'i') {
                ext_idle_notification_v1_send_idled(notification);
            } else {
                ext_idle_notification_v1_send_resumed(notification);
            }
        }
        wl_display_flush_clients(state->display);
    }
    return 0;
}

} // namespace

FakeIdleCompositor::FakeIdleCompositor()
    : m_state(std::make_unique<State>()) {
    m_state->display = wl_display_create();
    if (m_state->display == nullptr || pipe(m_state->commands) != 0) {
        return;
    }
    wl_global_create(m_state->display, &wl_seat_interface, 1, m_state.get(), bindSeat);
    wl_global_create(m_state->display, &ext_idle_notifier_v1_interface, 1, m_state.get(),
                     bindNotifier);
    m_state->commandSource =
        wl_event_loop_add_fd(wl_display_get_event_loop(m_state->display), m_state->commands[0],
                             WL_EVENT_READABLE, onCommand, m_state.get());
    const char* socket = wl_display_add_socket_auto(m_state->display);
    if (socket == nullptr) {
        return;
    }
    m_socket = QByteArray(socket);
    m_thread = std::thread([display = m_state->display] { wl_display_run(display); });
}

FakeIdleCompositor::~FakeIdleCompositor() {
    if (m_thread.joinable()) {
        wl_display_terminate(m_state->display);
        m_thread.join();
    }
    if (m_state->commandSource != nullptr) {
        wl_event_source_remove(m_state->commandSource);
    }
    if (m_state->display != nullptr) {
        wl_display_destroy_clients(m_state->display);
        wl_display_destroy(m_state->display);
    }
    for (const int fd : m_state->commands) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

int FakeIdleCompositor::notifications() const {
    return m_state->asked.load();
}

quint32 FakeIdleCompositor::lastTimeoutMs() const {
    return m_state->lastTimeout.load();
}

void FakeIdleCompositor::post(bool idle) {
    const char command = idle ? 'i' : 'r';
    [[maybe_unused]] const auto written = write(m_state->commands[1], &command, 1);
}

void FakeIdleCompositor::seatIdle() {
    post(true);
}

void FakeIdleCompositor::seatInput() {
    post(false);
}

} // namespace lumetra::test
