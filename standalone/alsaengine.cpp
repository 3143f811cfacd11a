#include "standalone/alsaengine.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace Zorvani {

using namespace Steinberg;

/** The sink's way to the sequencer: libasound's own calls on the client. */
class AlsaEngine::Output : public ISeqOutput
{
public:
	explicit Output (snd_seq_t* seq) : seq (seq) {}
	int output (snd_seq_event_t& event) override { return snd_seq_event_output (seq, &event); }
	int drain () override { return snd_seq_drain_output (seq); }

private:
	snd_seq_t* seq;
};

namespace {

/** The short messages that may come between the pieces of a SysEx message without ending it. */
bool isRealTime (const snd_seq_event_t& event)
{
	switch (event.type)
	{
		case SND_SEQ_EVENT_CLOCK:
		case SND_SEQ_EVENT_START:
		case SND_SEQ_EVENT_CONTINUE:
		case SND_SEQ_EVENT_STOP:
		case SND_SEQ_EVENT_SENSING:
		case SND_SEQ_EVENT_RESET:
		case SND_SEQ_EVENT_TICK: return true;
		default: return false;
	}
}

/** libasound's own report of an error, left out: the application says it in one line of its own. */
void quietErrorHandler (const char*, int, const char*, int, const char*, ...) {}

uint64 monotonicNanoseconds ()
{
	timespec now {};
	clock_gettime (CLOCK_MONOTONIC, &now);
	return uint64 (now.tv_sec) * 1000000000u + uint64 (now.tv_nsec);
}

} // namespace

std::string describeSequencerOpenFailure (int error)
{
	if (error == -ENOENT || error == -ENODEV)
		return "the ALSA sequencer is not available (no /dev/snd/seq; load it with: modprobe snd-seq)";
	if (error == -EACCES || error == -EPERM)
		return "no permission to open the ALSA sequencer /dev/snd/seq (join the group audio)";
	return std::string ("cannot open the ALSA sequencer: ") + snd_strerror (error);
}

AlsaEngine::AlsaEngine (Vst::IComponent* component, Vst::IAudioProcessor* processor) : driver (component, processor)
{
	// A device behind a DIN cable by default; the application sets what it was told (--midi-rate).
	driver.setOutputPacing (OutputPacing {});
}

AlsaEngine::~AlsaEngine () { close (); }

bool AlsaEngine::open (const std::string& clientName, bool withInput, std::string& error)
{
	// libasound reports a missing sequencer on stderr too; the one line below says it better.
	snd_lib_error_set_handler (&quietErrorHandler);
	const int opened = snd_seq_open (&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
	snd_lib_error_set_handler (nullptr);
	if (opened < 0)
	{
		seq = nullptr;
		error = describeSequencerOpenFailure (opened);
		return false;
	}
	snd_seq_set_client_name (seq, clientName.c_str ());
	client = snd_seq_client_id (seq);
	// Room for the longest message whole, and for a full send's events in the kernel (a refusal
	// otherwise waits for the next block, which is no loss but slower).
	snd_seq_set_output_buffer_size (seq, kOutputBufferBytes);
	snd_seq_set_input_buffer_size (seq, kInputBufferBytes);
	snd_seq_set_client_pool_output (seq, kOutputPoolCells);
	constexpr unsigned kMidiType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
	outPort = snd_seq_create_simple_port (seq, "MIDI Out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
	                                      kMidiType);
	if (withInput)
		inPort = snd_seq_create_simple_port (seq, "MIDI In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
		                                     kMidiType);
	// Hears the sequencer's announcements; nobody else can connect to it.
	announcePort = snd_seq_create_simple_port (seq, "announcements", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
	                                           SND_SEQ_PORT_TYPE_APPLICATION);
	if (outPort < 0 || (withInput && inPort < 0) || announcePort < 0 ||
	    snd_seq_connect_from (seq, announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0 ||
	    snd_midi_event_new (0, &decoder) < 0)
	{
		error = "cannot create the ALSA sequencer ports";
		close ();
		return false;
	}
	// Every message read out in full: no running status.
	snd_midi_event_no_status (decoder, 1);
	output = std::make_unique<Output> (seq);
	sink = std::make_unique<AlsaSeqSink> (*output, outPort, kOutputBufferBytes);
	return true;
}

void AlsaEngine::close ()
{
	stop ();
	sink.reset ();
	output.reset ();
	if (decoder)
		snd_midi_event_free (decoder);
	decoder = nullptr;
	if (seq)
		snd_seq_close (seq);
	seq = nullptr;
	client = outPort = inPort = announcePort = -1;
}

bool AlsaEngine::start (std::string& error)
{
	if (running.load ())
		return true;
	if (!seq)
	{
		error = "the ALSA sequencer is not open";
		return false;
	}
	if (!driver.activate (kSampleRate))
	{
		error = "the processor cannot be activated";
		return false;
	}
	running.store (true, std::memory_order_release);
	engineThread = std::thread ([this] { engineLoop (); });
	return true;
}

void AlsaEngine::stop ()
{
	if (!running.exchange (false))
		return;
	engineThread.join ();
	// What the sequencer had not yet taken goes now; a subscriber that takes nothing for a second
	// is given up on.
	const auto giveUpAt = std::chrono::steady_clock::now () + std::chrono::seconds (1);
	while (sink && !sink->flush () && std::chrono::steady_clock::now () < giveUpAt)
	{
		timespec pause {0, 2000000};
		nanosleep (&pause, nullptr);
	}
	driver.deactivate ();
}

std::vector<SeqPortRecord> AlsaEngine::queryPorts () const
{
	std::vector<SeqPortRecord> records;
	if (!seq)
		return records;
	snd_seq_client_info_t* clientInfo = nullptr;
	snd_seq_port_info_t* portInfo = nullptr;
	snd_seq_client_info_malloc (&clientInfo);
	snd_seq_port_info_malloc (&portInfo);
	snd_seq_client_info_set_client (clientInfo, -1);
	while (snd_seq_query_next_client (seq, clientInfo) >= 0)
	{
		const int number = snd_seq_client_info_get_client (clientInfo);
		snd_seq_port_info_set_client (portInfo, number);
		snd_seq_port_info_set_port (portInfo, -1);
		while (snd_seq_query_next_port (seq, portInfo) >= 0)
		{
			const unsigned caps = snd_seq_port_info_get_capability (portInfo);
			const unsigned type = snd_seq_port_info_get_type (portInfo);
			SeqPortRecord record;
			record.client = number;
			record.port = snd_seq_port_info_get_port (portInfo);
			record.clientName = snd_seq_client_info_get_name (clientInfo);
			record.portName = snd_seq_port_info_get_name (portInfo);
			record.kernelClient = snd_seq_client_info_get_type (clientInfo) == SND_SEQ_KERNEL_CLIENT;
			record.hardwarePort = (type & SND_SEQ_PORT_TYPE_HARDWARE) != 0;
			record.writable = (caps & (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)) ==
			                  (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
			record.readable = (caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) ==
			                  (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
			record.exported = (caps & SND_SEQ_PORT_CAP_NO_EXPORT) == 0;
			records.push_back (std::move (record));
		}
	}
	snd_seq_port_info_free (portInfo);
	snd_seq_client_info_free (clientInfo);
	return records;
}

std::vector<MidiPortInfo> AlsaEngine::listPorts (PortDirection direction) const
{
	return listSeqPorts (queryPorts (), direction, client);
}

std::string AlsaEngine::findPort (PortDirection direction, const std::string& name) const
{
	const std::vector<SeqPortRecord> records = queryPorts ();
	const SeqPortRecord* record = findSeqPort (records, direction, name, client);
	return record ? seqPortName (*record) : std::string ();
}

bool AlsaEngine::connect (PortDirection direction, const std::string& port, std::string& error)
{
	const std::vector<SeqPortRecord> records = queryPorts ();
	const SeqPortRecord* record = findSeqPort (records, direction, port, client);
	if (!record)
	{
		error = "no ALSA sequencer port named '" + port + "'";
		return false;
	}
	const int own = ownPort (direction);
	if (own < 0)
	{
		error = "this command has no MIDI input";
		return false;
	}
	const int result = direction == PortDirection::kDeviceInputs
	                       ? snd_seq_connect_to (seq, own, record->client, record->port)
	                       : snd_seq_connect_from (seq, own, record->client, record->port);
	if (result < 0 && result != -EBUSY) // EBUSY: connected already
	{
		error = "cannot connect to '" + seqPortName (*record) + "': " + snd_strerror (result);
		return false;
	}
	return true;
}

std::vector<std::pair<int, int>> AlsaEngine::subscribers (PortDirection direction) const
{
	std::vector<std::pair<int, int>> addresses;
	const int own = ownPort (direction);
	if (!seq || own < 0)
		return addresses;
	snd_seq_query_subscribe_t* query = nullptr;
	snd_seq_query_subscribe_malloc (&query);
	snd_seq_addr_t root {static_cast<unsigned char> (client), static_cast<unsigned char> (own)};
	snd_seq_query_subscribe_set_root (query, &root);
	// The output port's subscribers read from it; the input port's write to it.
	snd_seq_query_subscribe_set_type (query, direction == PortDirection::kDeviceInputs ? SND_SEQ_QUERY_SUBS_READ
	                                                                                   : SND_SEQ_QUERY_SUBS_WRITE);
	snd_seq_query_subscribe_set_index (query, 0);
	while (snd_seq_query_port_subscribers (seq, query) >= 0)
	{
		const snd_seq_addr_t* other = snd_seq_query_subscribe_get_addr (query);
		addresses.emplace_back (other->client, other->port);
		snd_seq_query_subscribe_set_index (query, snd_seq_query_subscribe_get_index (query) + 1);
	}
	snd_seq_query_subscribe_free (query);
	return addresses;
}

void AlsaEngine::disconnect (PortDirection direction)
{
	const int own = ownPort (direction);
	for (const auto& [otherClient, otherPort] : subscribers (direction))
	{
		if (direction == PortDirection::kDeviceInputs)
			snd_seq_disconnect_to (seq, own, otherClient, otherPort);
		else
			snd_seq_disconnect_from (seq, own, otherClient, otherPort);
	}
}

bool AlsaEngine::isConnectedTo (PortDirection direction, const std::string& port) const
{
	const std::vector<SeqPortRecord> records = queryPorts ();
	const SeqPortRecord* record = findSeqPort (records, direction, port, client);
	if (!record)
		return false;
	for (const auto& [otherClient, otherPort] : subscribers (direction))
		if (otherClient == record->client && otherPort == record->port)
			return true;
	return false;
}

void AlsaEngine::takeEvent (const snd_seq_event_t& event, bool& sysexTaken)
{
	if (event.dest.port == announcePort || event.source.client == SND_SEQ_CLIENT_SYSTEM)
	{
		switch (event.type)
		{
			case SND_SEQ_EVENT_PORT_SUBSCRIBED:
			case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: portConnections.fetch_add (1, std::memory_order_acq_rel); break;
			case SND_SEQ_EVENT_CLIENT_START:
			case SND_SEQ_EVENT_CLIENT_EXIT:
			case SND_SEQ_EVENT_CLIENT_CHANGE:
			case SND_SEQ_EVENT_PORT_START:
			case SND_SEQ_EVENT_PORT_EXIT:
			case SND_SEQ_EVENT_PORT_CHANGE: portRegistrations.fetch_add (1, std::memory_order_acq_rel); break;
			default: break;
		}
		return;
	}
	if (event.dest.port != inPort || inPort < 0)
		return;
	if (event.type == SND_SEQ_EVENT_SYSEX)
	{
		const auto* bytes = static_cast<const uint8*> (event.data.ext.ptr);
		if (sysexInput.add (bytes, event.data.ext.len))
		{
			driver.addMidiInput (0, sysexInput.message (), sysexInput.messageSize ());
			sysexTaken = true;
			lastSysexSize.store (static_cast<uint32> (sysexInput.messageSize ()), std::memory_order_relaxed);
			sysexReceived.fetch_add (1, std::memory_order_release);
		}
		sysexDropped.store (sysexInput.dropped (), std::memory_order_relaxed);
		return;
	}
	if (!isRealTime (event))
		sysexInput.interrupt ();
	uint8 bytes[16];
	snd_seq_event_t copy = event; // the decoder takes a non-const event in older libasound
	const long size = snd_midi_event_decode (decoder, bytes, sizeof (bytes), &copy);
	if (size > 0)
		driver.addMidiInput (0, bytes, static_cast<size_t> (size));
	sysexDropped.store (sysexInput.dropped (), std::memory_order_relaxed);
}

void AlsaEngine::readInput ()
{
	// A completed SysEx message lives in the assembler until the next piece: the rest waits for
	// the next block, the sequencer keeps it meanwhile.
	bool sysexTaken = false;
	while (!sysexTaken)
	{
		snd_seq_event_t* event = nullptr;
		const int result = snd_seq_event_input (seq, &event);
		if (result == -ENOSPC)
		{
			inputLost.fetch_add (1, std::memory_order_relaxed); // the kernel's input queue overflowed
			continue;
		}
		if (result < 0 || !event)
			break;
		takeEvent (*event, sysexTaken);
	}
}

void AlsaEngine::runOneBlock (uint64 clockFrames)
{
	driver.beginBlock (clockFrames);
	readInput ();
	const uint64 refusedBefore = sink->getRefusals ();
	sink->flush ();
	driver.runBlock (kBlockFrames, *sink);
	sequencerRefusals.fetch_add (sink->getRefusals () - refusedBefore, std::memory_order_relaxed);
	cycles.fetch_add (1, std::memory_order_release);
}

void AlsaEngine::engineLoop ()
{
	// The normal priority: the absolute clock keeps the pace over time whenever the thread wakes,
	// and a real-time thread that catches up on late blocks without sleeping would starve the
	// kernel's own MIDI work on a busy machine.
	constexpr uint64 kBlockNanoseconds = uint64 (kBlockFrames) * 1000000000u / uint64 (kSampleRate);
	static_assert (kBlockFrames == 256 && kSampleRate == 48000.0, "a block lasts 16/3 ms");
	const uint64 started = monotonicNanoseconds ();
	// Besides the clock, the sequencer's read and write calls are a block's only system calls;
	// nothing in the loop allocates, takes a lock of this program or waits for the owner's thread.
	for (uint64 block = 1; running.load (std::memory_order_acquire); ++block)
	{
		// A block woken late runs late, and the ones it held up follow at once: by the clock, the
		// output stage lets through no more than the cable carries in the time that really passed.
		const uint64 elapsed = monotonicNanoseconds () - started;
		runOneBlock (elapsed / 1000u * uint64 (kSampleRate) / 1000000u);
		const uint64 due = started + block * 16000000u / 3u;
		const uint64 now = monotonicNanoseconds ();
		if (now > due + kBlockNanoseconds)
			lateBlocks.fetch_add (1, std::memory_order_relaxed);
		if (now >= due)
			continue;
		timespec wake {static_cast<time_t> (due / 1000000000u), static_cast<long> (due % 1000000000u)};
		while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
			continue;
	}
}

} // namespace Zorvani
