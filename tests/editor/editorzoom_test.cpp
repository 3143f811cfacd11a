// Zoom, page and content scale: the frame and the size the editor asks its host for, with hosts
// that answer size requests in their own ways, and the zoom and page the user chose, kept with
// the project and marking it modified.
#include "editorfixture.h"

#include "device/devicestate.h"
#include "hosting/hostowned.h"
#include "plugin/processor.h"
#include "editor/headerrows.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace Zorvani {
namespace {

using namespace EditorFixture;

//------------------------------------------------------------------------
// Zoom and content scale

TEST (Editor, ZoomAndContentScaleSetTheFrameAndTheRequestedSize)
{
	DirectController<> direct;
	{
		auto editor = openEditor (direct.controller);
		EXPECT_EQ (sizeOf (*editor).getHeight (), 616);
		EXPECT_EQ (editor->setContentScaleFactor (1.5f), kResultOk);
		EXPECT_EQ (editor->getFrame ()->getZoom (), 1.5);
		EXPECT_EQ (sizeOf (*editor).getWidth (), 1128);
		EXPECT_EQ (sizeOf (*editor).getHeight (), 924);
		// The same factor again changes nothing; factors no window could be sized from are
		// refused, and change nothing either.
		const float inf = std::numeric_limits<float>::infinity ();
		struct ScaleCase
		{
			float factor;
			tresult answer;
		} scales[] = {
		    {1.5f, kResultOk},     {0.f, kResultFalse},  {-2.f, kResultFalse},
		    {0.24f, kResultFalse}, {8.5f, kResultFalse}, {1e9f, kResultFalse},
		    {inf, kResultFalse},   {-inf, kResultFalse}, {std::numeric_limits<float>::quiet_NaN (), kResultFalse}};
		for (const ScaleCase& c : scales)
		{
			SCOPED_TRACE (c.factor);
			EXPECT_EQ (editor->setContentScaleFactor (c.factor), c.answer);
			EXPECT_EQ (editor->getContentScale (), 1.5);
			EXPECT_EQ (editor->getFrame ()->getZoom (), 1.5);
			EXPECT_EQ (sizeOf (*editor).getWidth (), 1128);
			EXPECT_EQ (sizeOf (*editor).getHeight (), 924);
		}
		// The ends of the range are taken.
		EXPECT_EQ (editor->setContentScaleFactor (8.f), kResultOk);
		EXPECT_EQ (sizeOf (*editor).getWidth (), 6016);
		EXPECT_EQ (editor->setContentScaleFactor (0.25f), kResultOk);
		EXPECT_EQ (sizeOf (*editor).getWidth (), 188);
		EXPECT_EQ (editor->setContentScaleFactor (1.f), kResultOk);

		// The 75 % entry, chosen as the pop-up list does.
		editor->getZoomMenu ()->selectEntry (1);
		EXPECT_EQ (direct.controller->editorZoom, 0.75);
		EXPECT_EQ (sizeOf (*editor).getWidth (), 564);
		EXPECT_EQ (sizeOf (*editor).getHeight (), 462);
	}
	{
		auto editor = openEditor (direct.controller);
		EXPECT_EQ (editor->getZoom (), 0.75);
		EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 1);
	}
	// A zoom no entry has: kept as it is, the menu shows 100 %.
	direct.controller->editorZoom = 1.1;
	auto editor = openEditor (direct.controller);
	EXPECT_EQ (editor->getZoom (), 1.1);
	EXPECT_EQ (editor->getFrame ()->getZoom (), 1.1);
	EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 2);
}

//------------------------------------------------------------------------
// Size requests as hosts answer them

/** A host's plug frame: keeps the size of its window and answers resizeView in its own way. */
class TestPlugFrame : public Host::HostOwned<IPlugFrame>
{
public:
	enum class Behaviour
	{
		kSkipsCurrentSize, // leaves a request equal to the view's current size alone, else resizes and calls onSize
		kNeverCallsOnSize  // resizes its window and accepts, but never tells the view
	};
	explicit TestPlugFrame (Behaviour behaviour) : behaviour (behaviour) {}

	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
	{
		if (!view || !newSize)
			return kInvalidArgument;
		ViewRect current {};
		view->getSize (&current);
		reportedDuringRequest.push_back (current);
		if (behaviour == Behaviour::kSkipsCurrentSize && current.getWidth () == newSize->getWidth () &&
		    current.getHeight () == newSize->getHeight ())
			return kResultTrue;
		window = *newSize;
		if (behaviour == Behaviour::kSkipsCurrentSize)
			view->onSize (newSize);
		return kResultTrue;
	}

	Behaviour behaviour;
	ViewRect window;
	std::vector<ViewRect> reportedDuringRequest; // what getSize said while each request was made
};

TEST (Editor, ALimitedZoomOffersOnlySizesThatFitAndKeepsTheZoomTheUserChose)
{
	DirectController<> direct;
	direct.controller->editorZoom = 2.0;
	direct.controller->editorPage = 1;
	auto editor = Steinberg::owned (new ZorvaniEditor (direct.controller));
	editor->limitZoom (1.5);
	ASSERT_TRUE (editor->openOffscreen ());
	EXPECT_EQ (editor->getZoom (), 1.5);
	EXPECT_EQ (editor->getFrame ()->getZoom (), 1.5);
	EXPECT_EQ (sizeOf (*editor).getWidth (), 1128);
	EXPECT_EQ (sizeOf (*editor).getHeight (), 949);
	UI::COptionMenu& menu = *editor->getZoomMenu ();
	ASSERT_EQ (menu.getNbEntries (), 5);
	EXPECT_EQ (menu.getEntry (4)->getTitle (), "150%");
	EXPECT_EQ (menu.getCurrentIndex (), 4);
	EXPECT_EQ (menu.getTooltipText (), "Zoom: 150% (175% and larger do not fit the screen)");
	EXPECT_EQ (direct.controller->editorZoom, 2.0) << "the size that fits was kept as the user's";

	// Ctrl+plus at the limit grows nothing and says why; a smaller size is the user's choice.
	EXPECT_TRUE (editor->runKeyCommand (KeyCommand::kZoomIn));
	EXPECT_EQ (editor->getZoom (), 1.5);
	EXPECT_NE (editor->getStatusText ().find ("175% does not fit the screen"), std::string::npos)
	    << editor->getStatusText ();
	EXPECT_EQ (direct.controller->editorZoom, 2.0);
	EXPECT_TRUE (editor->runKeyCommand (KeyCommand::kZoomOut));
	EXPECT_EQ (editor->getZoom (), 1.25);
	EXPECT_EQ (direct.controller->editorZoom, 1.25);
	EXPECT_EQ (menu.getTooltipText (), "Zoom: 125% (175% and larger do not fit the screen)");

	// A restored zoom larger than the screen holds opens at the limit, the menu showing it.
	direct.controller->editorZoom = 2.0;
	editor->componentStateRestored ();
	EXPECT_EQ (editor->getZoom (), 1.5);
	EXPECT_EQ (menu.getCurrentIndex (), 4);
	// With no screen smaller than the largest zoom, every size is offered again.
	editor->limitZoom (0);
	EXPECT_EQ (menu.getNbEntries (), 7);
	EXPECT_EQ (menu.getTooltipText (), "Zoom: 150%");
}

TEST (Editor, HostsThatSkipRedundantRequestsOrNeverCallOnSizeEndAtThePageSize)
{
	struct Case
	{
		double zoom;
		float contentScale;
		int32 synthWidth, synthHeight, gatesWidth, gatesHeight;
	} cases[] = {
	    {1.0, 1.f, 752, 616, 752, 633},
	    {1.5, 1.f, 1128, 924, 1128, 949},
	    {1.5, 2.f, 2256, 1848, 2256, 1899},
	};
	for (auto behaviour : {TestPlugFrame::Behaviour::kSkipsCurrentSize, TestPlugFrame::Behaviour::kNeverCallsOnSize})
		for (const Case& c : cases)
		{
			SCOPED_TRACE (::testing::Message ()
			              << (behaviour == TestPlugFrame::Behaviour::kSkipsCurrentSize ? "skips redundant requests"
			                                                                           : "never calls onSize")
			              << ", zoom " << c.zoom << ", content scale " << c.contentScale);
			DirectController<> direct;
			direct.controller->editorZoom = c.zoom;
			TestPlugFrame plugFrame (behaviour);
			auto editor = Steinberg::owned (new ZorvaniEditor (direct.controller));
			plugFrame.window = sizeOf (*editor);
			editor->setFrame (&plugFrame);
			ASSERT_TRUE (editor->openOffscreen ());
			editor->setContentScaleFactor (c.contentScale);
			editor->setPage (0);
			EXPECT_EQ (plugFrame.window.getWidth (), c.synthWidth);
			EXPECT_EQ (plugFrame.window.getHeight (), c.synthHeight);

			const ViewRect before = sizeOf (*editor);
			plugFrame.reportedDuringRequest.clear ();
			editor->setPage (1); // the gates tab
			ASSERT_EQ (plugFrame.reportedDuringRequest.size (), 1u);
			EXPECT_EQ (plugFrame.reportedDuringRequest[0].getHeight (), before.getHeight ())
			    << "the view still reports its old size while it asks";
			EXPECT_EQ (plugFrame.window.getWidth (), c.gatesWidth);
			EXPECT_EQ (plugFrame.window.getHeight (), c.gatesHeight) << "the slot row must fit";
			EXPECT_EQ (sizeOf (*editor).getWidth (), c.gatesWidth);
			EXPECT_EQ (sizeOf (*editor).getHeight (), c.gatesHeight);

			// And back: the synth page's height again.
			editor->setPage (0);
			EXPECT_EQ (plugFrame.window.getHeight (), c.synthHeight);
			EXPECT_EQ (sizeOf (*editor).getHeight (), c.synthHeight);
			editor->close ();
			editor->setFrame (nullptr);
		}
}

/** A host that refuses every size request: the view takes its size all the same. */
class RefusingPlugFrame : public TestPlugFrame
{
public:
	RefusingPlugFrame () : TestPlugFrame (Behaviour::kNeverCallsOnSize) {}
	tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultFalse; }
};

TEST (Editor, RefusedSizeRequestIsTakenAtOnce)
{
	DirectController<> direct;
	RefusingPlugFrame plugFrame;
	auto editor = Steinberg::owned (new ZorvaniEditor (direct.controller));
	editor->setFrame (&plugFrame);
	ASSERT_TRUE (editor->openOffscreen ());
	editor->setPage (1);
	EXPECT_EQ (sizeOf (*editor).getHeight (), 633);
	EXPECT_EQ (editor->getFrame ()->getViewSize ().getHeight (), 633);
	editor->close ();
	editor->setFrame (nullptr);
}

//------------------------------------------------------------------------
// The user's zoom and page saved with the project

/** One session of a host's project: a processor and its controller, new instances. */
struct ProjectSession
{
	IPtr<ZorvaniProcessor> processor = Steinberg::owned (new ZorvaniProcessor);
	IPtr<ZorvaniController> controller = Steinberg::owned (new ZorvaniController (&createEditor));

	ProjectSession ()
	{
		EXPECT_EQ (processor->initialize (Host::hostContext ()), kResultOk);
		EXPECT_EQ (controller->initialize (Host::hostContext ()), kResultOk);
	}
	~ProjectSession ()
	{
		controller->terminate ();
		processor->terminate ();
	}

	/** What a host writes into its project: both states. */
	void save (MemoryStream& component, MemoryStream& own) const
	{
		EXPECT_EQ (processor->getState (&component), kResultOk);
		EXPECT_EQ (controller->getState (&own), kResultOk);
	}
	/** What a host does when it opens the project: the component state to both, then the controller's own. */
	void open (MemoryStream& component, MemoryStream* own)
	{
		component.seek (0, IBStream::kIBSeekSet, nullptr);
		EXPECT_EQ (processor->setState (&component), kResultOk);
		component.seek (0, IBStream::kIBSeekSet, nullptr);
		EXPECT_EQ (controller->setComponentState (&component), kResultOk);
		if (own)
		{
			own->seek (0, IBStream::kIBSeekSet, nullptr);
			EXPECT_EQ (controller->setState (own), kResultOk);
		}
	}
	/** The editor the host asks for, built without a window. */
	IPtr<ZorvaniEditor> createEditorView () const
	{
		IPtr<IPlugView> view = Steinberg::owned (controller->createView (ViewType::kEditor));
		IPtr<ZorvaniEditor> editor = dynamic_cast<ZorvaniEditor*> (view.get ());
		EXPECT_NE (editor, nullptr);
		if (editor)
		{
			EXPECT_TRUE (editor->openOffscreen ());
		}
		return editor;
	}
};

TEST (Editor, ZoomAndPageTheUserChoseSurviveASaveAndReopen)
{
	MemoryStream component, own;
	{
		ProjectSession first;
		auto editor = first.createEditorView ();
		editor->getZoomMenu ()->selectEntry (4); // 150 %
		editor->setPage (1);                     // the gates tab
		editor->close ();
		first.save (component, own);
	}
	ProjectSession reopened;
	reopened.open (component, &own);
	auto editor = reopened.createEditorView ();
	EXPECT_EQ (editor->getZoom (), 1.5);
	EXPECT_EQ (editor->getPage (), 1);
	EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 4);
	EXPECT_EQ (editor->getFrame ()->getZoom (), 1.5);
	EXPECT_EQ (sizeOf (*editor).getWidth (), 1128);
	EXPECT_EQ (sizeOf (*editor).getHeight (), 949);

	// An editor that is open while the host opens another project follows it.
	MemoryStream otherComponent, otherOwn;
	{
		ProjectSession other;
		other.controller->editorZoom = 0.75;
		other.controller->editorPage = 0;
		other.save (otherComponent, otherOwn);
	}
	reopened.open (otherComponent, &otherOwn);
	EXPECT_EQ (editor->getZoom (), 0.75);
	EXPECT_EQ (editor->getPage (), 0);
	EXPECT_EQ (sizeOf (*editor).getHeight (), 462);
}

/** Editors of a project whose host connects processor and controller, as DAWs do. */
struct ConnectedProject : ProjectSession
{
	ConnectedProject ()
	{
		EXPECT_EQ (processor->connect (controller), kResultOk);
		EXPECT_EQ (controller->connect (processor), kResultOk);
	}
	~ConnectedProject ()
	{
		controller->disconnect (processor);
		processor->disconnect (controller);
	}
};

TEST (Editor, CablePaceTheUserChoseSurvivesASaveAndReopen)
{
	// Without a processor to take it (the stand-alone application paces its own output) there is
	// no such control.
	{
		ProjectSession unconnected;
		auto editor = unconnected.createEditorView ();
		EXPECT_EQ (editor->getCablePaceMenu (), nullptr);
		EXPECT_EQ (editor->getCablePaceRateField (), nullptr);
	}
	MemoryStream component, own;
	{
		ConnectedProject first;
		auto editor = first.createEditorView ();
		ASSERT_NE (editor->getCablePaceMenu (), nullptr);
		EXPECT_EQ (editor->getCablePaceMenu ()->getCurrentIndex (), kCablePaceOff);
		editor->getCablePaceMenu ()->selectEntry (kCablePaceDin);
		EXPECT_EQ (first.controller->cablePace (), 3125u);
		EXPECT_EQ (editor->getStatusText ().find ("3125 bytes a second") != std::string::npos, true)
		    << editor->getStatusText ();

		// A typed rate: taken when it is a whole number of 1 to 1000000, refused otherwise.
		UI::CTextEdit* field = editor->getCablePaceRateField ();
		struct Typed
		{
			const char* text;
			uint32 pace;
		} typed[] = {{"1000", 1000}, {"abc", 1000}, {"0", 1000}, {"1000001", 1000}, {"250000 B/s", 250000}};
		for (const Typed& t : typed)
		{
			field->setText (t.text);
			field->valueChanged ();
			EXPECT_EQ (first.controller->cablePace (), t.pace) << t.text;
			EXPECT_EQ (field->getText (), std::to_string (t.pace)) << t.text;
			EXPECT_EQ (editor->getCablePaceMenu ()->getCurrentIndex (), kCablePaceTyped) << t.text;
		}
		editor->close ();
		first.save (component, own);
	}
	ConnectedProject reopened;
	reopened.open (component, &own);
	EXPECT_EQ (reopened.controller->cablePace (), 250000u);
	auto editor = reopened.createEditorView ();
	EXPECT_EQ (editor->getCablePaceMenu ()->getCurrentIndex (), kCablePaceTyped);
	EXPECT_EQ (editor->getCablePaceRateField ()->getText (), "250000");
	editor->getCablePaceMenu ()->selectEntry (kCablePaceOff);
	EXPECT_EQ (reopened.controller->cablePace (), 0u);
	editor->getCablePaceMenu ()->selectEntry (kCablePaceTyped); // the rate the field holds
	EXPECT_EQ (reopened.controller->cablePace (), 250000u);

	// An open editor follows a project opened meanwhile.
	reopened.open (component, &own);
	MemoryStream otherComponent, otherOwn;
	{
		ConnectedProject other;
		other.controller->setCablePace (0);
		other.save (otherComponent, otherOwn);
	}
	reopened.open (otherComponent, &otherOwn);
	EXPECT_EQ (editor->getCablePaceMenu ()->getCurrentIndex (), kCablePaceOff);
}

/** The controller's own state as a host saves it: version, zoom, page. */
void writeOwnState (MemoryStream& stream, double zoom, int32 page)
{
	ProjectSession session;
	session.controller->editorZoom = zoom;
	session.controller->editorPage = page;
	ASSERT_EQ (session.controller->getState (&stream), kResultOk);
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
}

TEST (Editor, ZoomMenuFollowsAZoomThatARestoredStateBrings)
{
	// As the stand-alone application opens a preset saved at 150 % on the gates page.
	MemoryStream own;
	writeOwnState (own, 1.5, 1);
	ProjectSession session;
	auto editor = session.createEditorView ();
	ASSERT_EQ (editor->getZoomMenu ()->getDisplayString (), "100%");
	ASSERT_EQ (session.controller->setState (&own), kResultOk);
	EXPECT_EQ (editor->getZoom (), 1.5);
	EXPECT_EQ (editor->getPage (), 1);
	EXPECT_EQ (editor->getZoomMenu ()->getCurrentIndex (), 4) << "the entry the list marks";
	EXPECT_EQ (editor->getZoomMenu ()->getDisplayString (), "150%");
}

/** A host's component handler that offers IComponentHandler2 and records what it is told. */
class DirtyRecordingHandler : public Host::HostOwned<IComponentHandler, IComponentHandler2>
{
public:
	tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API performEdit (ParamID, ParamValue) override
	{
		++performs;
		return kResultOk;
	}
	tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API restartComponent (int32 flags) override
	{
		restartFlags |= flags;
		return kResultOk;
	}
	tresult PLUGIN_API setDirty (TBool state) override
	{
		dirtyCalls.push_back (state != 0);
		return kResultOk;
	}
	tresult PLUGIN_API requestOpenEditor (FIDString) override { return kNotImplemented; }
	tresult PLUGIN_API startGroupEdit () override { return kNotImplemented; }
	tresult PLUGIN_API finishGroupEdit () override { return kNotImplemented; }

	std::vector<bool> dirtyCalls;
	int performs = 0;
	int32 restartFlags = 0;
};

TEST (Editor, ChoosingAnotherZoomOrPageMarksTheProjectModified)
{
	struct Case
	{
		const char* what;
		std::function<void (ZorvaniEditor&)> act;
		size_t dirtyCalls;
	} cases[] = {
	    {"the 150 % entry", [] (ZorvaniEditor& e) { e.getZoomMenu ()->selectEntry (4); }, 1},
	    {"the gates tab", [] (ZorvaniEditor& e) { e.setPage (1); }, 1},
	    {"zoom, then page", [] (ZorvaniEditor& e) { e.getZoomMenu ()->selectEntry (0), e.setPage (1); }, 2},
	    {"the entry shown already", [] (ZorvaniEditor& e) { e.getZoomMenu ()->selectEntry (2); }, 0},
	    {"the page shown already", [] (ZorvaniEditor& e) { e.setPage (0); }, 0},
	    {"a content scale of the host's", [] (ZorvaniEditor& e) { e.setContentScaleFactor (2.f); }, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		ProjectSession session;
		DirtyRecordingHandler handler;
		ASSERT_EQ (session.controller->setComponentHandler (&handler), kResultOk);
		auto editor = session.createEditorView ();
		ASSERT_TRUE (handler.dirtyCalls.empty ()) << "opening the editor changes nothing";
		c.act (*editor);
		EXPECT_EQ (handler.dirtyCalls, std::vector<bool> (c.dirtyCalls, true));
		EXPECT_EQ (handler.performs, 0) << "no parameter changed";
		EXPECT_EQ (handler.restartFlags, 0) << "hosts would re-read every parameter";
		editor->close ();
		session.controller->setComponentHandler (nullptr);
	}

	// A project opened, or another one, with the editor open: the host made the change itself.
	ProjectSession session;
	DirtyRecordingHandler handler;
	ASSERT_EQ (session.controller->setComponentHandler (&handler), kResultOk);
	auto editor = session.createEditorView ();
	MemoryStream own;
	writeOwnState (own, 0.75, 1);
	ASSERT_EQ (session.controller->setState (&own), kResultOk);
	EXPECT_EQ (editor->getPage (), 1);
	EXPECT_TRUE (handler.dirtyCalls.empty ());
	editor->close ();
	session.controller->setComponentHandler (nullptr);
}

TEST (Editor, ProjectWithoutTheControllerStateOpensWithTheZoomAndPageOfTheProcessorStream)
{
	// Projects saved before the controller had a state of its own carry zoom and page only in
	// the processor's stream.
	DeviceState older;
	older.editorZoom = 1.25;
	older.editorPage = 1;
	MemoryStream component;
	ASSERT_TRUE (older.writeTo (&component));
	ProjectSession session;
	session.open (component, nullptr);
	auto editor = session.createEditorView ();
	EXPECT_EQ (editor->getZoom (), 1.25);
	EXPECT_EQ (editor->getPage (), 1);
}

} // namespace
} // namespace Zorvani
