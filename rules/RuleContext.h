#pragma once

#include <string>
#include <utility>

#include "rules/BoardRules.h"
#include "rules/GameOptions.h"
#include "rules/Labels.h"
#include "rules/MatchEvents.h"
#include "rules/SharedRandom.h"

// What a board and its pair reach beyond themselves during one step of the rules: the
// options of the match, the parts of the match both boards share, and the list that
// the step's events go to. Made for one step and dropped after it.
struct RuleContext {
    const GameOptions& options;
    SharedRandom& random;
    WeightSequence& weights;
    LabelValues& labels;
    MatchEvents& events;

    void SetLabel(Label label, LabelValue value)
    {
        labels[static_cast<std::size_t>(label)] = std::move(value);
        events.Add(event::LabelChanged{label});
    }
    void Play(SoundEffect effect, SoundMode mode = SoundMode::CutOff) { events.Add(event::SoundPlayed{effect, mode}); }
};
