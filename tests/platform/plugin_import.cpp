// Built twice: beside the plugin that imports it, and as a copy planted elsewhere.
extern "C" int plugin_import_answer() { return PLUGIN_IMPORT_ANSWER; }
