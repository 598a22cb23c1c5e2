// Watches the window Folivane open under a window manager, from the X server's side: the frame
// the manager put around it, every place and size it takes until it has stayed put for a while,
// then closes it as the close box does (WM_DELETE_WINDOW). Fails when the window moved or
// resized once shown, when its frame is not centred on the work area within 2 px, or when its
// client area is not the height asked for.
// Usage: window_manager_probe CLIENT_HEIGHT   (DISPLAY names the server)
//        window_manager_probe --wm-ready      prints "ready" once a window manager runs
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(10);       // no window by then: failed
constexpr auto kStill = std::chrono::milliseconds(700);  // this long unchanged: settled
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr int kCentreTolerance = 2;

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> own(Reply* reply) {
    return {reply, &std::free};
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

struct Placement {
    int x, y, width, height;  // the frame, on the root window
    int clientX, clientY, clientWidth, clientHeight;
    bool operator==(const Placement&) const = default;
};

struct Found {
    xcb_window_t client;
    Placement placement;
};

bool namedFolivane(xcb_connection_t* c, xcb_window_t window) {
    const auto name = own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr));
    return name && xcb_get_property_value_length(name.get()) == 8 &&
           std::memcmp(xcb_get_property_value(name.get()), "Folivane", 8) == 0;
}

// The viewable top-level frame whose client (or which itself) is named Folivane.
std::optional<Found> findWindow(xcb_connection_t* c, xcb_window_t root) {
    const auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* frames = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t frame = frames[i];
        const auto attributes =
            own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, frame), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        std::vector<xcb_window_t> candidates{frame};
        if (const auto inner = own(xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr))) {
            const xcb_window_t* children = xcb_query_tree_children(inner.get());
            candidates.insert(candidates.end(), children,
                              children + xcb_query_tree_children_length(inner.get()));
        }
        for (const xcb_window_t client : candidates) {
            if (!namedFolivane(c, client)) continue;
            const auto outer = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
            const auto inner = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr));
            const auto at = own(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, client, root, 0, 0), nullptr));
            if (!outer || !inner || !at) return std::nullopt;
            const int border = 2 * outer->border_width;
            return Found{client,
                         {outer->x, outer->y, outer->width + border, outer->height + border,
                          at->dst_x, at->dst_y, inner->width, inner->height}};
        }
    }
    return std::nullopt;
}

// The work area the window manager announces (_NET_WORKAREA, first desktop), else the screen.
Placement workArea(xcb_connection_t* c, const xcb_screen_t* screen) {
    Placement area{0, 0, screen->width_in_pixels, screen->height_in_pixels, 0, 0, 0, 0};
    const auto reply = own(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, screen->root, atomNamed(c, "_NET_WORKAREA"),
                                                XCB_ATOM_CARDINAL, 0, 4),
                               nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        area.x = int(v[0]), area.y = int(v[1]), area.width = int(v[2]), area.height = int(v[3]);
    }
    return area;
}

void closeWindow(xcb_connection_t* c, xcb_window_t client) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client;
    message.type = atomNamed(c, "WM_PROTOCOLS");
    message.data.data32[0] = atomNamed(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, client, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_manager_probe CLIENT_HEIGHT\n");
        return 2;
    }
    const int wantedHeight = std::atoi(argv[1]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "probe: no X server\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (std::strcmp(argv[1], "--wm-ready") == 0) {
        const auto check = own(xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, screen->root, atomNamed(c, "_NET_SUPPORTING_WM_CHECK"),
                             XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        const bool ready = check && xcb_get_property_value_length(check.get()) == 4;
        std::printf("%s\n", ready ? "ready" : "waiting");
        xcb_disconnect(c);
        return 0;
    }

    std::vector<Placement> seen;
    xcb_window_t client = XCB_WINDOW_NONE;
    const auto start = Clock::now();
    auto lastChange = start;
    while (Clock::now() - start < kGiveUp) {
        // The server is held while the tree is read, so that no reparenting or move falls
        // between the answers of one look.
        xcb_grab_server(c);
        const std::optional<Found> found = findWindow(c, screen->root);
        xcb_ungrab_server(c);
        xcb_flush(c);
        if (found) {
            client = found->client;
            if (seen.empty() || !(seen.back() == found->placement)) {
                seen.push_back(found->placement);
                lastChange = Clock::now();
            }
            if (Clock::now() - lastChange > kStill) break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (seen.empty()) {
        std::printf("probe: the window never showed\n");
        return 1;
    }
    closeWindow(c, client);
    const Placement area = workArea(c, screen);
    xcb_disconnect(c);

    bool ok = true;
    for (const Placement& p : seen)
        std::printf("frame %d,%d %dx%d  client %d,%d %dx%d\n", p.x, p.y, p.width, p.height,
                    p.clientX, p.clientY, p.clientWidth, p.clientHeight);
    if (seen.size() != 1) {
        std::printf("probe: the window moved or resized once shown\n");
        ok = false;
    }
    const Placement& p = seen.back();
    const int centreX = area.x + (area.width - p.width) / 2;
    const int centreY = area.y + (area.height - p.height) / 2;
    if (std::abs(p.x - centreX) > kCentreTolerance || std::abs(p.y - centreY) > kCentreTolerance) {
        std::printf("probe: the frame is not centred on the work area (%d,%d)\n", centreX, centreY);
        ok = false;
    }
    if (p.clientHeight != wantedHeight) {
        std::printf("probe: the client area is %d px high, not %d\n", p.clientHeight, wantedHeight);
        ok = false;
    }
    return ok ? 0 : 1;
}
