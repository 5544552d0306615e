#include "editor/Controls.h"

#include "editor/Fonts.h"

namespace truko
{
InteractiveSlider::InteractiveSlider()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (false);
    setPopupDisplayEnabled (false, false, nullptr);
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? fineDragExtent : normalDragExtent);
    if (isEnabled())
        Slider::mouseDrag (e);
}

//==============================================================================
IOVerticalSlider::IOVerticalSlider (const juce::String& text) : caption (text)
{
    setLookAndFeel (&lnf);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (false);
    onValueChange = [this] { repaint(); };
}

IOVerticalSlider::~IOVerticalSlider() { setLookAndFeel (nullptr); }

int IOVerticalSlider::trackTop() const noexcept
{
    const auto trackRegion = getHeight() - std::min (60, getHeight());
    return std::min (trackRegion, inset());
}

int IOVerticalSlider::trackLength() const noexcept
{
    const auto trackRegion = getHeight() - std::min (60, getHeight());
    const auto top = trackTop();
    return trackRegion - top - std::min (trackRegion - top, std::max (inset(), thumbSize));
}

int IOVerticalSlider::IoInteractionLnf::getSliderThumbRadius (juce::Slider& s)
{
    return static_cast<IOVerticalSlider&> (s).inset();
}

juce::Slider::SliderLayout IOVerticalSlider::IoInteractionLnf::getSliderLayout (juce::Slider& s)
{
    auto& io = static_cast<IOVerticalSlider&> (s);
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, io.trackTop(), io.getWidth(), io.trackLength() };
    return layout;
}

bool IOVerticalSlider::hitTest (int x, int y)
{
    return x >= 0 && x < getWidth() && y >= 0 && y < trackLength() + 2 * inset();
}

void IOVerticalSlider::mouseDown (const juce::MouseEvent& e)
{
    showValue = true;
    Slider::mouseDown (e);
    repaint();
}

void IOVerticalSlider::mouseDrag (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? 4000 : 500);
    Slider::mouseDrag (e);
}

void IOVerticalSlider::mouseUp (const juce::MouseEvent& e)
{
    Slider::mouseUp (e);
    showValue = false;
    repaint();
}

void IOVerticalSlider::paint (juce::Graphics& g)
{
    const auto top = (float) trackTop();
    const auto length = (float) trackLength();
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto y = top + length * (1.0f - proportion);
    const auto r = (float) thumbSize * 0.5f + 2.0f;

    g.setColour (juce::Colours::white);
    g.fillEllipse ((float) getWidth() * 0.5f - r, y - r, 2.0f * r, 2.0f * r);

    static const auto font = montserratMedium (18.0f);
    g.setFont (font);
    const auto value = getValue();
    const auto text = showValue ? juce::String (std::abs (value) < 0.005 ? 0.0 : value, 1) + " dB" : caption;
    g.drawFittedText (text, 0, (int) (top + length) + 2 * inset() + 2, getWidth(), 24, juce::Justification::centred, 1);
}

//==============================================================================
ToggleImageButton::ToggleImageButton (const juce::String& name, juce::Image on, juce::Image off, bool whilePressed)
    : juce::Button (name), onImage (std::move (on)), offImage (std::move (off)), onlyWhilePressed (whilePressed)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

void ToggleImageButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto& image = onlyWhilePressed ? (down ? offImage : juce::Image()) : (getToggleState() ? onImage : offImage);
    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void SimpleLevelMeter::update()
{
    const auto level = levelSource ? juce::jlimit (0.0f, 1.0f, levelSource()) : 0.0f;
    if (std::abs (level - shown) > 0.002f)
    {
        shown = level;
        repaint();
    }
}

void SimpleLevelMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xFF2D2D2D));
    g.fillRoundedRectangle (bounds, 3.0f);
    const auto filled = bounds.withTop (bounds.getBottom() - bounds.getHeight() * shown);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (filled, 3.0f);
    if (shown > 0.97f)
    {
        g.setColour (juce::Colour (0xFFC01C2C));
        g.fillRoundedRectangle (bounds.withHeight (6.0f), 3.0f);
    }
}

void InfoPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (juce::Colour (0xF0161618));
    g.fillRoundedRectangle (bounds, 14.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (bounds, 14.0f, 1.0f);
}
} // namespace truko
