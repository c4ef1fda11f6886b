#pragma once
// A local store that stops answering part-way, as the desktop's data server
// does when its factory ends: every object it hands out passes each call on
// to the store beneath, until the store is gone; from then on every call
// raises the error that `Fade` chose (by default CComError::Unreachable).

#include "platform/automation/DispatchObject.h"
#include "platform/automation/ProgIdRegistry.h"
#include "platform/base/ComError.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwel::test {

class CFadingStore {
public:
    explicit CFadingStore(DispatchFactory inner) : m_state(std::make_shared<CState>())
    {
        m_state->inner = std::move(inner);
    }

    // The store goes at the `count`-th call of `member` from now: that call
    // fails already, before it reaches the store beneath, or after it (its
    // answer lost) with `afterCall`. `before` runs just before it fails (a
    // stop, say).
    void FadeAt(std::string member, int count, bool afterCall = false, CComError error = Gone(),
                std::function<void()> before = {})
    {
        m_state->member = std::move(member);
        m_state->countdown = count;
        m_state->afterCall = afterCall;
        m_state->error = std::move(error);
        m_state->before = std::move(before);
    }
    // The store answers again (a data server started anew).
    void Revive()
    {
        m_state->gone = false;
        m_state->countdown = 0;
    }
    int FailedCalls() const { return m_state->failed; }

    // For CScopedProgIdRegistration: the store beneath, wrapped.
    DispatchFactory Factory() const
    {
        return [state = m_state] { return Wrap(state, state->inner()); };
    }

    static CComError Gone() { return CComError::Unreachable(com_codes::kFail, "the local store is gone"); }

private:
    struct CState {
        DispatchFactory inner;
        std::string member;
        int countdown = 0;
        bool afterCall = false;
        bool gone = false;
        std::optional<CComError> error;
        std::function<void()> before;
        int failed = 0;

        // Calls `call` unless the store is gone (or goes with it).
        template <typename Call>
        auto Pass(std::string_view name, Call&& call)
        {
            const bool last = !gone && countdown > 0 && name == member && --countdown == 0;
            if (last) {
                if (afterCall)
                    call();
                gone = true;
                if (before)
                    before();
            }
            if (gone) {
                ++failed;
                throw *error;
            }
            return call();
        }
    };

    class CWrapped : public CDispatchObject {
    public:
        CWrapped(std::shared_ptr<CState> state, DispatchPtr inner)
            : m_state(std::move(state)), m_inner(std::move(inner))
        {
        }

        CVariant GetProperty(std::string_view name) override
        {
            return Wrap(m_state, m_state->Pass(name, [&] { return m_inner->GetProperty(name); }));
        }
        void PutProperty(std::string_view name, const CVariant& value) override
        {
            m_state->Pass(name, [&] { m_inner->PutProperty(name, value); });
        }
        CVariant Invoke(std::string_view name, const std::vector<CVariant>& arguments) override
        {
            return Wrap(m_state, m_state->Pass(name, [&] { return m_inner->Invoke(name, arguments); }));
        }

    private:
        std::shared_ptr<CState> m_state;
        DispatchPtr m_inner;
    };

    static DispatchPtr Wrap(const std::shared_ptr<CState>& state, DispatchPtr object)
    {
        return object ? std::make_shared<CWrapped>(state, std::move(object)) : nullptr;
    }
    static CVariant Wrap(const std::shared_ptr<CState>& state, CVariant value)
    {
        if (value.GetType() != CVariant::Type::object)
            return value;
        return CVariant(Wrap(state, std::move(value).ToObject()));
    }

    std::shared_ptr<CState> m_state;
};

}  // namespace tarnwel::test
