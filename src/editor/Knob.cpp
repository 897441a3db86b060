// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Knob.h"

#include "corvel/Look.h"

#include <array>
#include <cmath>

namespace look = corvel::look;

namespace
{
// Ties one parameter to a rotary slider, with a typed-value field, arrow keys and a context menu
// as further ways to set it. Dial drags reach the parameter through the SliderAttachment, while
// typed values, nudges and the menu's default go through setNormalised(), which wraps each in a
// gesture. Either way the slider's onValueChange ends in updateValueText(), which refreshes the
// text and repaints. Layout follows `radius`: resized() sizes the dial from it, and paint() and
// showValueField() place text relative to the dial's centre.
struct SizeClass
{
    float radius;
    int nameBand;  // height of the text band above the dial
    int valueBand; // and below it
};
// Indexed by `large`. The radius is only a starting value, while the band heights stay in force
// when the owner changes `radius` later.
constexpr std::array<SizeClass, 2> sizeClasses{{{15.0f, 16, 15}, {25.0f, 20, 18}}}; // regular, large

// The look and feel takes half the dial square / 1.42 as its radius; the square is sized
// so that this comes out just over `radius`.
constexpr float radiusToSquare = 1.42f;

struct TextSize
{
    float belowRadius; // applies while radius < this
    float base;
};
constexpr std::array<TextSize, 2> textSizes{{{20.0f, 8.2f}, {40.0f, 9.5f}}};
constexpr float largestBaseSize = 11.0f;

constexpr float nameSizeFactor = 1.14f;
constexpr float nameTracking = 0.7f * 0.08f;
constexpr float nameGap = 8.0f; // baseline above the dial's rim
constexpr float valueSizeFactor = 1.12f;
constexpr float valueGap = 15.0f; // baseline below the dial's rim

// 288 degrees of travel with the gap at the bottom.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
// Runs past a full turn so that the end stays above the start: 2.8 pi - 1.2 pi = 1.6 pi, which is
// 288 degrees.
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
constexpr int dragPixelsForFullRange = 220;
constexpr int maxValueTextLength = 32;

const juce::Identifier accentProperty{"accent"};

// Nudges, as fractions of the parameter's travel.
constexpr float nudgeStep = 0.01f;
constexpr float fineNudgeStep = 0.001f;

// The field for a typed value, over the value text.
constexpr int fieldWidth = 70;
constexpr int fieldHeight = 17;
// With a height of 17, the field reaches from 12 pixels above the text's baseline to 5 below it.
constexpr int fieldAboveBaseline = 12;
constexpr juce::uint32 fieldBackground = 0xff161a22;
constexpr juce::uint32 fieldOutline = 0x80b7d5ea;

// The first row whose limit lies above the radius wins, so the rows must stay in rising order.
// Radius 15 gives 8.2; radius 20 is not below 20 and gives 9.5; from 40 on it is 11.
float baseTextSize (float radius)
{
    for (const auto& size : textSizes)
        if (radius < size.belowRadius)
            return size.base;
    return largestBaseSize;
}
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& name,
            bool isLarge, juce::Colour accent)
    : large (isLarge)
{
    param = state.getParameter (parameterID);
    jassert (param != nullptr); // only IDs from the parameter layout belong here

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setMouseDragSensitivity (dragPixelsForFullRange);
    slider.setVelocityBasedMode (false);
    // The slider works in the parameter's own units, so the normalised default is converted first.
    // Alt with a single click resets as well as a double-click.
    if (param != nullptr)
        slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()),
                                          juce::ModifierKeys::altModifier);
    slider.setPopupDisplayEnabled (false, false, nullptr);
    // A click gives the dial the keys, for the arrows; its own arrow handling is ours.
    slider.setWantsKeyboardFocus (true);
    // Key listeners are asked before the slider's own key handling, so an arrow consumed by
    // keyPressed() does not move the dial a second time.
    slider.addKeyListener (this);

    valueField.setJustification (juce::Justification::centred);
    valueField.setSelectAllWhenFocused (true);
    valueField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldBackground));
    valueField.setColour (juce::TextEditor::outlineColourId, juce::Colour (fieldOutline));
    valueField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (fieldOutline));
    valueField.setColour (juce::TextEditor::textColourId, juce::Colour (valueTextColour));
    valueField.onReturnKey = [this] { applyTypedValue (valueField.getText()); };
    valueField.onEscapeKey = [this] { closeValueField(); };
    // Clicking elsewhere discards what was typed, just as Escape does; Return is the key that
    // applies it.
    valueField.onFocusLost = [this] { closeValueField(); };

    showMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> chosen)
    { juce::PopupMenu (menu).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&slider), chosen); };

    // The look and feel reads the accent back as a 64-bit integer; stored non-negative.
    slider.getProperties().set (accentProperty, (juce::int64)accent.getARGB());
    addAndMakeVisible (slider);
    addChildComponent (valueField); // above the dial

    radius = sizeClasses[large ? 1 : 0].radius;
    label = name.toUpperCase();
    const auto argb = accent.getARGB();
    labelColour = juce::Colour (argb == motionAccent || argb == bloomAccent ? neutralLabelColour : argb);

    if (param == nullptr)
        return;

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
    slider.onValueChange = [this] { updateValueText(); };
    // The attachment set the slider's value before the callback existed.
    updateValueText();
}

Knob::~Knob() { slider.removeKeyListener (this); }

void Knob::Dial::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return knob.showContextMenu();
    juce::Slider::mouseDown (e);
}

// The press of a right-click was not passed to the slider, so its drag is withheld too, and
// mouseUp() does the same for the release.
void Knob::Dial::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseDrag (e);
}

void Knob::Dial::mouseUp (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseUp (e);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return showContextMenu();
    if (param != nullptr && valueTextArea().contains (e.getPosition()))
        showValueField();
}

// The full-width strip from the dial's lower edge to the knob's. When the dial reaches past the
// knob the height is clamped to 0, and an empty area contains no click.
juce::Rectangle<int> Knob::valueTextArea() const
{
    return {0, slider.getBottom(), getWidth(), juce::jmax (0, getHeight() - slider.getBottom())};
}

void Knob::showValueField()
{
    if (param == nullptr)
        return;
    const auto base = baseTextSize (radius);
    // Must match the baseline paint() uses for the value, or the field would not cover the text.
    // For radius 15 it lies 1.42 * 15 + 15 = 36.3 pixels below the dial's centre.
    const auto baseline = slider.getBounds().toFloat().getCentreY() + radiusToSquare * radius + valueGap;
    valueField.setFont (look::font (base * valueSizeFactor, look::Weight::regular, 0.0f));
    valueField.setBounds (getWidth() / 2 - fieldWidth / 2, juce::roundToInt (baseline) - fieldAboveBaseline, fieldWidth,
                          fieldHeight);
    valueField.setText (param->getCurrentValueAsText(), false);
    valueField.setVisible (true);
    // A component has to be showing before it can take the keyboard focus, so this follows
    // setVisible().
    valueField.grabKeyboardFocus();
    valueField.selectAll();
}

void Knob::closeValueField()
{
    // Hiding the focused field can fire onFocusLost, which leads back here; the test turns that
    // second call into a no-op.
    if (valueField.isVisible())
        valueField.setVisible (false);
}

void Knob::applyTypedValue (const juce::String& text)
{
    closeValueField();
    if (param == nullptr || text.trim().isEmpty())
        return;
    // Text that names no value reads as the value as it is: no change, no undo step.
    if (const auto typed = param->getValueForText (text.trim()); typed != param->getValue())
        setNormalised (typed);
}

// Needs a non-null `param`, which the callers check beforehand. The gesture around the change is
// what lets EditHistory record it as one step.
void Knob::setNormalised (float value)
{
    value = juce::jlimit (0.0f, 1.0f, value);
    param->beginChangeGesture();
    param->setValueNotifyingHost (value);
    param->endChangeGesture();
}

void Knob::nudge (int direction, bool fine)
{
    if (param == nullptr || direction == 0)
        return;
    const auto steps = param->getNumSteps();
    // A parameter that reports fewer steps than the framework's default count moves by one of its
    // own steps: five steps lie 1 / 4 = 0.25 apart, `fine` or not. Requiring more than one step
    // also keeps the division from a zero divisor.
    const bool choices = steps > 1 && steps < juce::AudioProcessor::getDefaultNumParameterSteps();
    const auto step = choices ? 1.0f / (float)(steps - 1) : fine ? fineNudgeStep : nudgeStep;
    const auto target = juce::jlimit (0.0f, 1.0f, param->getValue() + (float)direction * step);
    // At either end of the travel the clamp gives back the present value. Skipping it avoids an
    // empty gesture, though keyPressed() still consumes the key.
    if (target != param->getValue())
        setNormalised (target);
}

// Reached both as the dial's key listener and from the editor, for the knob under the pointer.
// Returning false passes the key on, as happens for arrows held with Command or Alt.
bool Knob::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto code = key.getKeyCode();
    const int direction = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey    ? 1
                          : code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey ? -1
                                                                                               : 0;
    if (direction == 0)
        return false;
    nudge (direction, mods.isShiftDown());
    return true;
}

void Knob::showContextMenu()
{
    if (param == nullptr)
        return;
    // If there is no parent editor, host context or host menu, control falls through to the knob's
    // own menu. The position is converted because the dial's bounds are in the knob's coordinates,
    // not the editor's.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (auto* host = editor->getHostContext())
            if (auto menu = host->getContextMenuForParameter (param))
                return menu->showNativeMenu (editor->getLocalPoint (this, slider.getBounds().getCentre()));

    juce::PopupMenu menu;
    menu.addItem (typeValueID, "Type a value...");
    menu.addItem (defaultValueID,
                  "Back to default (" + param->getText (param->getDefaultValue(), maxValueTextLength) + ")");
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu is asynchronous, so the knob may be destroyed before a choice arrives; the pointer
    // then reads as null.
    juce::Component::SafePointer<Knob> safe (this);
    showMenu (menu,
              [safe] (int id)
              {
                  if (safe == nullptr)
                      return;
                  if (id == typeValueID)
                      safe->showValueField();
                  else if (id == defaultValueID)
                      safe->setNormalised (safe->param->getDefaultValue());
              });
}

// Dereferences `param` untested: the constructor calls it, and sets the callback that does, only
// past its null check. The slider's value is in the parameter's units, while getText() takes 0 to
// 1.
void Knob::updateValueText()
{
    const auto value = (float)slider.getValue();
    valueText = param->getText (param->convertTo0to1 (value), maxValueTextLength);
    repaint();
}

void Knob::resized()
{
    const auto& size = sizeClasses[large ? 1 : 0];
    // Rounding up before doubling keeps the side a whole, even number, so the cast to int loses
    // nothing. Radius 15 gives 21.3, then 22, then a side of 46.
    const auto side = 2.0f * std::ceil (radiusToSquare * radius) + 2.0f;
    const auto w = getWidth();
    const auto h = getHeight();
    // The name band takes its height first and the value band what remains, so the space between
    // is not negative. A regular knob 94 high keeps bands of 16 and 15, which puts the dial's
    // centre at 16 + 63 / 2 = 47.5.
    const auto top = juce::jmin (h, size.nameBand);
    const auto bottom = juce::jmin (h - top, size.valueBand);

    const auto x = juce::roundToInt ((float)w * 0.5f - side * 0.5f);
    const auto y = juce::roundToInt ((float)top + (float)(h - top - bottom) * 0.5f - side * 0.5f);
    slider.setBounds (x, y, (int)side, (int)side);
}

void Knob::paint (juce::Graphics& g)
{
    const auto centre = slider.getBounds().toFloat().getCentre();
    const auto base = baseTextSize (radius);
    // Text is placed from the unrounded rim, so it follows `radius` rather than the component's
    // height. For radius 15 the rim is 21.3 and the name's baseline sits 29.3 above the centre.
    const auto rim = radiusToSquare * radius;

    g.setColour (labelColour);
    look::drawTextAt (g, label, look::font (base * nameSizeFactor, look::Weight::medium, nameTracking), centre.x,
                      centre.y - rim - nameGap, juce::Justification::horizontallyCentred);

    g.setColour (juce::Colour (valueTextColour));
    look::drawTextAt (g, valueText, look::font (base * valueSizeFactor, look::Weight::regular, 0.0f), centre.x,
                      centre.y + rim + valueGap, juce::Justification::horizontallyCentred);
}
