#pragma once

#include "core/services/app_services.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "support/fake_clock.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"
#include "support/toasts.h"
#include "support/widget_helpers.h"

#include <QTest>

#include <gtest/gtest.h>

// What the till's screen fixtures share: the seeded owner, shaped by the case before signing
// in, the motion clock, the services and the window, and the toasts and dialogs as a person
// sees them.
class TillSessionTest : public SessionTest
{
protected:
    // On the fake service: the owner's role without `without` among its permissions, and
    // `settings` merged into the store's settings.
    void shapeOwner(const QStringList &without, const char *settings)
    {
        for (json::value &role : server->state().table("roles")) {
            json::object &r = role.as_object();
            if (Json::integer(r, "id") != 1)
                continue;
            json::array kept;
            for (const json::value &key : r["permissions"].as_array())
                if (!without.contains(Json::text(key)))
                    kept.push_back(key);
            r["permissions"] = std::move(kept);
        }
        if (settings) {
            json::value &slot = server->state().record("tenant")["settings"];
            for (const auto &entry : Json::parseObject(QByteArray(settings)))
                slot.as_object()[entry.key()] = entry.value();
        }
    }

    void settle()
    {
        motion.advance(400);
        TestUi::settle();
    }

    // A key as the window system delivers it.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), k, modifiers);
        settle();
    }

    static QStringList toastTexts() { return TestToasts::showing(); }

    OverlayRoute *top() const
    {
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    MotionClock motion;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    AppServices services;
    std::unique_ptr<QWidget> window;
};
