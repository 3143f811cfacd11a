#include "standalone/seqports.h"

#include <algorithm>
#include <cstdlib>

namespace Zorvani {

namespace {

/** The sequencer's own client: its Timer and Announce ports carry no MIDI. */
constexpr int kSystemClient = 0;
/** snd-seq-dummy's client, which echoes what it gets: never the device. */
constexpr const char* kThroughClientName = "Midi Through";

bool isOffered (const SeqPortRecord& record, PortDirection direction, int ownClient)
{
	if (record.client == kSystemClient || record.client == ownClient || !record.exported)
		return false;
	if (record.kernelClient && record.clientName == kThroughClientName)
		return false;
	return direction == PortDirection::kDeviceInputs ? record.writable : record.readable;
}

bool isPhysical (const SeqPortRecord& record) { return record.kernelClient || record.hardwarePort; }

/** A whole number of digits, as a client or port number is typed. */
bool parseNumber (const std::string& text, int& number)
{
	if (text.empty () || text.size () > 6 || text.find_first_not_of ("0123456789") != std::string::npos)
		return false;
	number = std::atoi (text.c_str ());
	return true;
}

} // namespace

std::string seqPortName (const SeqPortRecord& record) { return record.clientName + ":" + record.portName; }

std::vector<MidiPortInfo> listSeqPorts (const std::vector<SeqPortRecord>& records, PortDirection direction,
                                        int ownClient)
{
	std::vector<const SeqPortRecord*> offered;
	for (const SeqPortRecord& record : records)
		if (isOffered (record, direction, ownClient))
			offered.push_back (&record);
	std::stable_sort (offered.begin (), offered.end (), [] (const SeqPortRecord* a, const SeqPortRecord* b) {
		if (isPhysical (*a) != isPhysical (*b))
			return isPhysical (*a);
		return a->client != b->client ? a->client < b->client : a->port < b->port;
	});
	std::vector<MidiPortInfo> ports;
	for (const SeqPortRecord* record : offered)
	{
		MidiPortInfo info;
		info.name = seqPortName (*record);
		info.prettyName = record->portName;
		info.physical = isPhysical (*record);
		ports.push_back (std::move (info));
	}
	return ports;
}

const SeqPortRecord* findSeqPort (const std::vector<SeqPortRecord>& records, PortDirection direction,
                                  const std::string& name, int ownClient)
{
	if (name.empty ())
		return nullptr;
	auto first = [&] (auto&& matches) -> const SeqPortRecord* {
		for (const SeqPortRecord& record : records)
			if (isOffered (record, direction, ownClient) && matches (record))
				return &record;
		return nullptr;
	};
	if (const SeqPortRecord* record = first ([&] (const SeqPortRecord& r) { return seqPortName (r) == name; }))
		return record;
	// "24:0" or "Client:0", as aconnect takes it. A client name may hold a colon of its own: the
	// port's part is what follows the last one.
	const size_t colon = name.rfind (':');
	int clientNumber = -1, portNumber = -1;
	if (colon != std::string::npos && parseNumber (name.substr (colon + 1), portNumber))
	{
		const std::string clientPart = name.substr (0, colon);
		const bool numericClient = parseNumber (clientPart, clientNumber);
		if (const SeqPortRecord* record = first ([&] (const SeqPortRecord& r) {
			    return r.port == portNumber && (numericClient ? r.client == clientNumber : r.clientName == clientPart);
		    }))
			return record;
	}
	// The port's name alone names it only when no other port has that name.
	const SeqPortRecord* byPortName = first ([&] (const SeqPortRecord& r) { return r.portName == name; });
	const auto sameName = std::count_if (records.begin (), records.end (), [&] (const SeqPortRecord& r) {
		return isOffered (r, direction, ownClient) && r.portName == name;
	});
	return sameName == 1 ? byPortName : nullptr;
}

} // namespace Zorvani
