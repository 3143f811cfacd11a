// A view with a value: the base of every input element.
#pragma once

#include "ui/view.h"

namespace Zorvani::UI {

class CControl;

class IControlListener
{
public:
	virtual ~IControlListener () = default;
	// The user changed the value of control.
	virtual void valueChanged (CControl* control) = 0;
	// A user gesture on control starts and ends (a drag, a press, a typed value).
	virtual void controlBeginEdit (CControl*) {}
	virtual void controlEndEdit (CControl*) {}
};

class CControl : public CView
{
public:
	CControl (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1);

	// The value lies between min and max (0 and 1 unless set); it is clamped on every change.
	virtual void setValue (float value);
	float getValue () const { return currentValue; }
	virtual void setValueNormalized (float normalized);
	float getValueNormalized () const;
	virtual void setMin (float newMin);
	float getMin () const { return minValue; }
	virtual void setMax (float newMax);
	float getMax () const { return maxValue; }
	float getRange () const { return maxValue - minValue; }
	// The value that the reset-to-default gesture restores.
	void setDefaultValue (float newDefault) { defaultValue = newDefault; }
	float getDefaultValue () const { return defaultValue; }

	void setTag (int32_t newTag) { controlTag = newTag; }
	int32_t getTag () const { return controlTag; }
	void setListener (IControlListener* newListener) { valueListener = newListener; }
	IControlListener* getListener () const { return valueListener; }

	// Bracket a user gesture; nested calls count, only the outermost pair is reported.
	virtual void beginEdit ();
	virtual void endEdit ();
	bool isEditing () const { return editDepth > 0; }
	// Reports the current value to the listener.
	virtual void valueChanged ();

protected:
	void bounceValue ();

private:
	IControlListener* valueListener;
	int32_t controlTag;
	float currentValue = 0.f;
	float minValue = 0.f;
	float maxValue = 1.f;
	float defaultValue = 0.5f;
	int32_t editDepth = 0;
};

} // namespace Zorvani::UI
