// An example resource in Squirrel: uses another resource's export, greets players as they join,
// answers a chat command and offers a function of its own to other resources.

addEventHandler("OnResourceStart", function(event, resource) {
	if (resource == thisResource) {
		local greeting = findResourceByName("greeter-js").getExport("greeting");
		print("greeter-sq: " + greeting("Squirrel"));
	}
});

addEventHandler("OnPlayerJoined", function(event, client) {
	print("greeter-sq: hello, " + client.name + "!");
});

// Players type /time in the chat.
addCommandHandler("time", function(command, parameters, client) {
	local now = date();
	local text = format("It is %02d:%02d on the server.", now.hour, now.min);
	if (client)
		messageClient(text, client);
	else
		print(text);
	print("greeter-sq: told " + (client ? client.name : "the console") + " the time");
});

// Other resources can call this through findResourceByName("greeter-sq").getExport("shout").
exportFunction("shout", function(text) {
	return text.toupper() + "!";
});
