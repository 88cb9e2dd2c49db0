// An example resource in JavaScript: a small freeroam. Every joining player is spawned near the
// map's vehicles, and /car [model] puts a new vehicle beside the player.
"use strict";

const SPAWN_POSITION = [0, 0, 3];
const DEFAULT_CAR_MODEL = 400;
const MAX_CARS_PER_PLAYER = 3;

// The vehicles each player made with /car, oldest first.
let carsOf = new Map();

addEventHandler("OnPlayerJoined", function (event, client) {
	spawnPlayer(client, SPAWN_POSITION, 0.0, 0);
	messageClient("Type /car to get a car (or /car <model>).", client);
});

addEventHandler("OnPlayerQuit", function (event, client) {
	for (let car of carsOf.get(client.index) || [])
		destroyElement(car);
	carsOf.delete(client.index);
});

addCommandHandler("car", function (command, parameters, client) {
	if (!client || !client.player) {
		console.log("freeroam: /car needs a spawned player");
		return;
	}
	let model = parameters ? parseInt(parameters, 10) : DEFAULT_CAR_MODEL;
	if (!Number.isInteger(model) || model < 0) {
		messageClient("Usage: /car [model]", client);
		return;
	}
	let ped = client.player;
	let heading = ped.heading;
	let at = ped.position;
	// Three units to the player's right, facing the same way.
	let position = [at.x + 3 * Math.cos(heading), at.y + 3 * Math.sin(heading), at.z];
	let car = game.createVehicle(model, position);
	car.heading = heading;
	let cars = carsOf.get(client.index) || [];
	cars.push(car);
	while (cars.length > MAX_CARS_PER_PLAYER)
		destroyElement(cars.shift());
	carsOf.set(client.index, cars);
	messageClient("Here is your car (model " + model + ").", client);
});

console.log("freeroam: " + getVehicleCount() + " vehicles and " + getPickupCount() + " pickups on the map");
