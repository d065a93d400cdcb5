/*
 * Finds pressure axes through XInput2 and feeds their events to the decoder from an SDL event
 * watch. The constructor works in steps and returns at the first that fails, which leaves
 * _watching false and the destructor with nothing to undo. Once the watch is installed, SDL calls
 * it with this object's address, and it copies what it needs out of the raw X event before
 * returning.
 */
#include "tools/inkpad/x11_pen.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace zarn::ink::inkpad {

x11_pen::x11_pen(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it has to be filled in before
    // the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    int event = 0, error = 0;
    // The version this client speaks goes in; the server's answer is written over it.
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &_opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        return;
    }
    const Atom pressureLabel = XInternAtom(display, "Abs Pressure", True);
    if (pressureLabel == None) {
        return;  // no device has ever named a pressure axis
    }
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    std::vector<int> pens;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        // A master pointer repeats the axes of the slave device that last moved it, so only slaves
        // and floating devices are looked at.
        if (device.use != XISlavePointer && device.use != XIFloatingSlave) {
            continue;
        }
        for (int c = 0; c < device.num_classes; ++c) {
            if (device.classes[c]->type != XIValuatorClass) {
                continue;
            }
            const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(device.classes[c]);
            if (valuator->label == pressureLabel) {
                _pressure.addPen({device.deviceid, valuator->number, valuator->min, valuator->max});
                pens.push_back(device.deviceid);
            }
        }
    }
    XIFreeDeviceInfo(devices);
    if (pens.empty()) {
        return;
    }
    // Each pen's own events on the window: selected per device, they leave the master pointer's
    // events, which SDL reads, as they were.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_ButtonPress);
    XISetMask(bits, XI_ButtonRelease);
    XISetMask(bits, XI_Motion);
    std::vector<XIEventMask> masks;
    for (int id : pens) {
        // Every mask entry points to the same bits array, which therefore has to outlive the
        // XISelectEvents call.
        masks.push_back({id, static_cast<int>(sizeof bits), bits});
    }
    XISelectEvents(display, info.info.x11.window, masks.data(), static_cast<int>(masks.size()));
    XFlush(display);
    // SDL leaves these raw window system events off by default; without this the watch would not
    // see them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&x11_pen::watch, this);
    _watching = true;
}

x11_pen::~x11_pen() {
    if (_watching) {
        SDL_DelEventWatch(&x11_pen::watch, this);
    }
}

int x11_pen::watch(void* self, SDL_Event* event) {
    // SDL hands the raw event to watchers while its data is still attached; later it is freed.
    auto* pen = static_cast<x11_pen*>(self);
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg->subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    const XEvent& x = event->syswm.msg->msg.x11.event;
    // Other extensions send GenericEvent too; the opcode tells XInput2's apart, and the cookie has
    // data only once it has been fetched.
    if (x.type != GenericEvent || x.xcookie.extension != pen->_opcode ||
        x.xcookie.data == nullptr) {
        return 0;
    }
    const int type = x.xcookie.evtype;
    if (type != XI_Motion && type != XI_ButtonPress && type != XI_ButtonRelease) {
        return 0;
    }
    const auto* device = static_cast<const XIDeviceEvent*>(x.xcookie.data);
    valuator_event decoded;
    decoded.type = type;
    decoded.source = device->sourceid;
    decoded.mask.assign(device->valuators.mask,
                        device->valuators.mask + device->valuators.mask_len);
    // The values are packed, one for each set bit and not one for each axis: with bits 0, 1 and 3
    // set there are three values, and axis 3 has the one at index 2. The count of set bits is thus
    // the length to copy.
    int set = 0;
    for (int bit = 0; bit < device->valuators.mask_len * 8; ++bit) {
        set += XIMaskIsSet(device->valuators.mask, bit) ? 1 : 0;
    }
    decoded.values.assign(device->valuators.values, device->valuators.values + set);
    pen->_pressure.feed(decoded);
    // SDL ignores what a watch returns, so the event goes on to the queue in any case.
    return 0;
}

}  // namespace zarn::ink::inkpad
